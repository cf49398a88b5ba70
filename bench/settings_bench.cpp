// Cost of saving the settings store: serialize plus the atomic replace (temporary file, fsync,
// rename, fsync of the directory), for stores of a few to a few thousand keys.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/settings.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = (fs::path(tmp && *tmp ? tmp : "/tmp") / "brakmor-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
}

void Fill(engine::Settings& s, int keys) {
    for (int i = 0; i < keys; ++i) {
        switch (i % 3) {
            case 0:
                s.SetInt("int_key_" + std::to_string(i), i);
                break;
            case 1:
                s.SetFloat("float_key_" + std::to_string(i), static_cast<float>(i) * 0.25f);
                break;
            default:
                s.SetString("string_key_" + std::to_string(i), "value of key " + std::to_string(i));
                break;
        }
    }
}

// What a script pays for PlayerPrefs-style "set one value, Save()".
void BM_SettingsSave(benchmark::State& state) {
    const fs::path dir = ScratchDir();
    engine::Settings s(dir / engine::Settings::kFileName);
    s.Load();
    Fill(s, static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        s.SetInt("counter", ++i);
        if (!s.Save()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
    fs::remove_all(dir);
}
BENCHMARK(BM_SettingsSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The part of a save that is not the disk: building the JSON text.
void BM_SettingsSerialize(benchmark::State& state) {
    engine::Settings s;
    Fill(s, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s.Serialize());
}
BENCHMARK(BM_SettingsSerialize)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reading a value, as scripts do every frame in places.
void BM_SettingsGetInt(benchmark::State& state) {
    engine::Settings s;
    Fill(s, 100);
    s.SetInt("Brakmor_BackSound", 1);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("Brakmor_BackSound", 1));
}
BENCHMARK(BM_SettingsGetInt);

}  // namespace

BENCHMARK_MAIN();
