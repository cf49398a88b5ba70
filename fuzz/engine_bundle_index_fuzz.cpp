// Bundle files as the engine loads them: AssetBundle::LoadFromFile, then every asset and every
// scene of the bundle, then Unload(true).
//
// An input starting with "PK" is a whole bundle file. Anything else is the text of index.json,
// put into a bundle that also holds one good entry of every asset type (and one entry of noise),
// so the fuzzer spends its time on the index and on what the index makes of those entries.
//
// A bundle that opened must list unique names that it finds again by name; loading its assets
// must answer assets of the listed types (or null); unloading must leave no bundle behind.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/zip_writer.h"
#include "engine/asset_bundle.h"
#include "engine/asset_load_queue.h"
#include "engine/memory_scene_source.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/texture2d.h"
#include "fuzz_support.h"

using fuzzsupport::Check;

namespace {

base::Bytes Wav() {
    base::Bytes b;
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    u32(4 + 24 + 8 + 8);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    tag("data");
    u32(8);
    for (int i = 0; i < 4; ++i) u16(static_cast<unsigned>(i * 4000));
    return b;
}

struct Entry {
    const char* name;
    base::Bytes data;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = [] {
        engine::Texture2D tex("logo", 2, 2);
        tex.SetPixel(1, 1, engine::Color(1, 0, 0, 1));
        auto text = [](std::string_view s) { return base::ToBytes(s); };
        return std::vector<Entry>{
            {"assets/a.txt", text("hello")},
            {"assets/logo.png", tex.EncodePng()},
            {"assets/click.wav", Wav()},
            {"assets/p.prefab.json", text(R"({"name": "P", "rect": {"sizeDelta": [10, 10]},
                      "children": [{"name": "C", "id": "c"}]})")},
            {"assets/s.scene.json", text(R"({"name": "s", "objects": [{"name": "Root"}]})")},
            {"assets/m.mat.json", text(R"({"shader": "UI/Default", "colors": {"_Color": [1, 1, 1]},
                      "textures": {"_MainTex": "logo"}})")},
            {"assets/q.mesh.json",
             text(R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]})")},
            {"assets/ui.atlas.json",
             text(R"({"texture": "logo", "sprites": [{"name": "b", "rect": [0, 0, 2, 2]}]})")},
            {"assets/AssetBundleManifest.json",
             text(R"({"format": 1, "bundles": [{"name": "a.bundle", "dependencies": []}]})")},
            {"assets/noise.bin", text("\x89PNG\r\n\x1a\nRIFF\0\0\0\0WAVE{\"")},
        };
    }();
    return entries;
}

base::Bytes WrapIndex(std::string_view index) {
    auto zip = base::ZipWriter::CreateInMemory();
    if (!zip) fuzzsupport::Fail("zip writer: " + zip.Error());
    if (!zip->AddBytes("index.json", index, base::ZipCompression::Store))
        fuzzsupport::Fail("zip writer cannot add the index");
    for (const auto& e : Entries())
        if (!zip->AddBytes(e.name, e.data, base::ZipCompression::Store))
            fuzzsupport::Fail("zip writer cannot add an entry");
    auto bytes = zip->CloseToBytes();
    if (!bytes) fuzzsupport::Fail("zip writer: " + bytes.Error());
    return std::move(*bytes);
}

engine::Runtime& TheRuntime() {
    static engine::Runtime rt;
    return rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    engine::Runtime& rt = TheRuntime();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const base::Bytes file =
        input.substr(0, 2) == "PK" ? base::Bytes(data, data + size) : WrapIndex(input);
    const auto path = fuzzsupport::Scratch() / "fuzz.bundle";
    fuzzsupport::WriteFile(path, base::AsText(file));

    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(path.string());
    if (!bundle) {
        Check(engine::AssetBundle::LoadedCount() == 0, "a refused bundle stays loaded");
        return 0;
    }
    const auto names = bundle->GetAllAssetNames();
    const auto scenes = bundle->GetAllScenePaths();
    std::set<std::string> unique(names.begin(), names.end());
    unique.insert(scenes.begin(), scenes.end());
    Check(unique.size() == names.size() + scenes.size(), "an asset name is listed twice");
    for (const auto& n : names) {
        Check(bundle->Contains(n), "a listed asset is not contained: " + n);
        if (engine::Asset* a = bundle->LoadAsset(n)) {
            Check(a->Type() != engine::AssetType::Scene, "an untyped load gave a scene");
            Check(bundle->LoadAsset(n) == a, "loading twice gave another object");
        }
    }
    for (engine::Asset* a : bundle->LoadAllAssets())
        Check(a != nullptr && a->IsAlive(), "LoadAllAssets answered a dead asset");
    for (const auto& s : scenes) {
        if (auto text = bundle->FindScene(s)) rt.Scenes().LoadScene(s);
    }
    bundle->Unload(true);
    Check(engine::AssetBundle::LoadedCount() == 0, "an unloaded bundle stays loaded");
    engine::Asset::UnloadUnusedAssets();
    // The engine frees unloaded assets at the next pump of the load queue.
    engine::AssetLoadQueue::Pump();
    if (!scenes.empty()) {
        // Back to an empty scene, so objects of one run do not pile up over the next.
        static auto empty = [&] {
            auto src = std::make_shared<engine::MemorySceneSource>();
            src->Add("fuzz-empty", R"({"objects": []})");
            rt.Scenes().AddSource(src);
            return src;
        }();
        rt.Scenes().LoadScene("fuzz-empty");
    }
    return 0;
}
