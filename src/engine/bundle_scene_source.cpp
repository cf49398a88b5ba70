#include "engine/bundle_scene_source.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/audio_source.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"

namespace engine {

namespace {
// The runtimes that have a source from here; the weak pointer expires with the scene manager
// that owns the source, so a later runtime at the same address is not mistaken for it.
std::vector<std::pair<Runtime*, std::weak_ptr<BundleSceneSource>>>& Installed() {
    static std::vector<std::pair<Runtime*, std::weak_ptr<BundleSceneSource>>> list;
    return list;
}
}  // namespace

std::optional<SceneText> BundleSceneSource::FindScene(std::string_view name) {
    // Scenes in bundles may carry the engine's audio sources.
    AudioSource::RegisterType();
    auto bundles = AssetBundle::GetAllLoadedAssetBundles();
    for (auto it = bundles.rbegin(); it != bundles.rend(); ++it)
        if (auto scene = (*it)->FindScene(name)) return scene;
    return std::nullopt;
}

void BundleSceneSource::EnsureInstalled(Runtime& runtime) {
    auto& list = Installed();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const auto& e) { return e.second.expired(); }),
        list.end());
    for (const auto& e : list)
        if (e.first == &runtime) return;
    auto source = std::make_shared<BundleSceneSource>();
    runtime.Scenes().AddSource(source);
    list.emplace_back(&runtime, source);
}

void BundleSceneSource::EnsureInstalled() {
    if (Runtime* rt = Runtime::Current()) EnsureInstalled(*rt);
}

}  // namespace engine
