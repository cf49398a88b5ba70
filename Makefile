# Thin wrapper over CMake + Ninja. `make test` and `make demo` work on a fresh machine.
BUILD       ?= build
BUILD_REL   ?= build-release
BUILD_ASAN  ?= build-asan
BUILD_FUZZ  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps build test demo bench asan fuzz format clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Only what the demo runs (brakmor, the devserver, the pack tool and the demo packages).
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target brakmor_demo
	@scripts/demo.sh $(BUILD)

$(BUILD_REL)/build.ninja:
	cmake -S . -B $(BUILD_REL) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKMOR_TESTS=OFF $(CMAKE_FLAGS)

bench: deps $(BUILD_REL)/build.ninja
	cmake --build $(BUILD_REL) -j $(JOBS)
	@scripts/bench.sh $(BUILD_REL)

# The whole suite under AddressSanitizer (leaks included) and UBSan; the programs the
# whole-program tests start are the sanitized ones of the same build. LuaJIT is Debian's
# uninstrumented library, so only our side of each VM call is checked. Two checks step aside
# here, each saying why where it does: the address-space-limit case in
# tests/engine/asset_bundle_test.cpp (the sanitizers reserve more address space than the limit
# leaves) and the resident-size bound in tests/e2e/core_behaviour_test.cpp (freed memory stays
# in ASan's quarantine).
$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKMOR_SANITIZE=ON -DBRAKMOR_BENCH=OFF $(CMAKE_FLAGS)

asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

$(BUILD_FUZZ)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRAKMOR_FUZZ=ON -DBRAKMOR_TESTS=OFF -DBRAKMOR_BENCH=OFF $(CMAKE_FLAGS)

fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@scripts/fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_REL) $(BUILD_ASAN) $(BUILD_FUZZ) compile_commands.json
