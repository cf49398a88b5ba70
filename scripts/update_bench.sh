#!/usr/bin/env bash
# The update benchmark on its own: builds update_bench and brakmor-devserver in a release build
# and runs the side-by-side figures (PackageJob against curl, md5sum and unzip on a 50 MiB
# package served on loopback). `make bench` runs it too, as one of the *_bench binaries.
#   scripts/update_bench.sh [BUILD_DIR] [update_bench options: --runs N --mib M --keep]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
for tool in curl unzip md5sum; do
  command -v "$tool" >/dev/null || { echo "update_bench: $tool is missing (make deps)" >&2; exit 1; }
done
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKMOR_TESTS=OFF
fi
cmake --build "$build" --target update_bench brakmor-devserver
exec "$build/bin/update_bench" --devserver "$build/bin/brakmor-devserver" "$@"
