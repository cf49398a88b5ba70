// Bundle loading at the engine level, on a tree of 10 bundles in 3 levels of dependencies
// (root → 3 → 6), 100 assets each (text, PNG textures, WAV clips), from a warm disk cache:
//
//   BM_LoadTreeSync      open the 10 bundles synchronously, dependencies first
//   BM_RawTreeOpen       the same reads, zip opens and index parses without the engine's
//                        registry: the floor the first one is compared against
//   BM_AsyncAssetLoads   1000 asynchronous asset loads across the tree, frames stepped until
//                        every request completed
//   BM_AsyncBookkeeping  1000 asynchronous loads of assets already loaded: the requests' own
//                        cost (queue, completion, handles) without reads
//   BM_RawAssetDecode    the same 1000 entries read and decoded on one thread, no requests
//   BM_ReleaseTree       unloading the whole tree with its 1000 loaded assets
//
// The goal: the engine's own bookkeeping (registry, requests, handles, completion) under 10% of
// the reads and decompression, i.e. the engine variants within 1.1× of their raw floors (the
// asynchronous one spreads the decoding over the worker pool, so it may beat its floor).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/zip_archive.h"
#include "engine/asset_bundle.h"
#include "engine/asset_decoder.h"
#include "engine/asset_load_queue.h"
#include "engine/bundle_contents.h"
#include "engine/bundle_writer.h"
#include "engine/runtime.h"
#include "engine/texture2d.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

std::string Wav(int frames, int seed) {
    std::string b;
    auto u16 = [&](unsigned v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b += "RIFF";
    u32(36 + frames * 2);
    b += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    b += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(static_cast<unsigned>((i * 37 + seed) % 2000));
    return b;
}

struct Tree {
    fs::path dir;
    std::vector<std::string> files;   // dependencies before dependants
    std::vector<std::string> assets;  // names, the same in every bundle
    std::size_t bytes = 0;

    Tree() {
        dir = fs::temp_directory_path() / ("brakmor-resources-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Level 3 (six leaves), level 2 (three), level 1 (the root).
        std::vector<std::string> names = {"a1", "a2", "b1", "b2", "c1",
                                          "c2", "a",  "b",  "c",  "root"};
        for (std::size_t n = 0; n < names.size(); ++n) {
            BundleWriter w(names[n] + ".bundle");
            for (int i = 0; i < 100; ++i) {
                const std::string id = std::to_string(i);
                if (i % 10 < 4) {
                    std::string text;
                    for (int k = 0; k < 60; ++k)
                        text += "{\"key" + std::to_string(k) + "\": \"value " + id + "\"},\n";
                    w.Add("text" + id, "text", std::string_view(text));
                } else if (i % 10 < 7) {
                    Texture2D t("t", 32, 32);
                    for (int y = 0; y < 32; ++y)
                        for (int x = 0; x < 32; ++x)
                            t.SetPixel(x, y, Color(x / 32.0f, y / 32.0f, (i % 7) / 7.0f, 1));
                    w.Add("tex" + id, "texture", t.EncodePng());
                } else {
                    w.Add("clip" + id, "audio",
                          std::string_view(Wav(2000, i + static_cast<int>(n))));
                }
            }
            if (n == 0)
                assets = [&] {
                    std::vector<std::string> out;
                    for (int i = 0; i < 100; ++i)
                        out.push_back((i % 10 < 4   ? "text"
                                       : i % 10 < 7 ? "tex"
                                                    : "clip") +
                                      std::to_string(i));
                    return out;
                }();
            const fs::path file = dir / (names[n] + ".bundle");
            (void)w.Write(file);
            files.push_back(file.string());
            bytes += fs::file_size(file);
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

void LoadTree() {
    for (const auto& f : TheTree().files) AssetBundle::LoadFromFile(f);
}

void Release() {
    AssetBundle::UnloadAllAssetBundles(true);
    AssetLoadQueue::Pump();  // frees what was unloaded
}

void BM_LoadTreeSync(benchmark::State& state) {
    Tree& tree = TheTree();
    for (auto _ : state) {
        LoadTree();
        state.PauseTiming();
        if (AssetBundle::LoadedCount() != 10) state.SkipWithError("the tree did not load");
        Release();
        state.ResumeTiming();
    }
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(tree.bytes) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadTreeSync)->Unit(benchmark::kMillisecond);

void BM_RawTreeOpen(benchmark::State& state) {
    Tree& tree = TheTree();
    for (auto _ : state) {
        for (const auto& f : tree.files) {
            auto bytes = base::ReadAllBytes(f);
            auto contents = BundleContents::Open(std::move(*bytes), f);
            benchmark::DoNotOptimize(contents);
        }
    }
}
BENCHMARK(BM_RawTreeOpen)->Unit(benchmark::kMillisecond);

void BM_AsyncAssetLoads(benchmark::State& state) {
    Tree& tree = TheTree();
    Runtime rt;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadTree();
        auto bundles = AssetBundle::GetAllLoadedAssetBundles();
        std::vector<std::shared_ptr<AssetBundleRequest>> requests;
        requests.reserve(1000);
        state.ResumeTiming();
        for (AssetBundle* b : bundles)
            for (const auto& name : tree.assets) requests.push_back(b->LoadAssetAsync(name));
        while (AssetLoadQueue::PendingCount() > 0) {
            rt.Step();
            ++frames;
        }
        state.PauseTiming();
        for (const auto& r : requests)
            if (!r->GetAsset()) state.SkipWithError("an asset did not load");
        Release();
        state.ResumeTiming();
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["workers"] = static_cast<double>(AssetLoadQueue::WorkerCount());
}
BENCHMARK(BM_AsyncAssetLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The requests' own cost: 1000 asynchronous loads of assets already loaded skip the workers,
// so issuing and completing them is all bookkeeping (queue, completion, handles).
void BM_AsyncBookkeeping(benchmark::State& state) {
    Tree& tree = TheTree();
    LoadTree();
    auto bundles = AssetBundle::GetAllLoadedAssetBundles();
    for (AssetBundle* b : bundles) b->LoadAllAssets();
    for (auto _ : state) {
        std::vector<std::shared_ptr<AssetBundleRequest>> requests;
        requests.reserve(1000);
        for (AssetBundle* b : bundles)
            for (const auto& name : tree.assets) requests.push_back(b->LoadAssetAsync(name));
        AssetLoadQueue::Pump();
        AssetLoadQueue::Pump();
        benchmark::DoNotOptimize(requests.back()->GetAsset());
    }
    Release();
}
BENCHMARK(BM_AsyncBookkeeping)->Unit(benchmark::kMillisecond);

void BM_RawAssetDecode(benchmark::State& state) {
    Tree& tree = TheTree();
    std::vector<std::shared_ptr<BundleContents>> opened;
    for (const auto& f : tree.files)
        opened.push_back(*BundleContents::Open(*base::ReadAllBytes(f), f));
    for (auto _ : state) {
        for (const auto& c : opened)
            for (const auto& info : c->Assets()) {
                auto decoded = AssetDecoder::Load(*c, info);
                benchmark::DoNotOptimize(decoded);
            }
    }
}
BENCHMARK(BM_RawAssetDecode)->Unit(benchmark::kMillisecond);

void BM_ReleaseTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LoadTree();
        for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) b->LoadAllAssets();
        state.ResumeTiming();
        Release();
    }
}
BENCHMARK(BM_ReleaseTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
