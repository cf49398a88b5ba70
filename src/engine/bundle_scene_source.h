#pragma once
// Scenes inside the loaded asset bundles, for the scene manager: a scene named "login" is found
// in the most recently loaded bundle that carries it. Bundles install it on the current Runtime
// when they load (EnsureInstalled), so a scene bundle's scenes load by name as soon as the
// bundle is loaded; a Runtime can also add it itself.

#include "engine/scene_source.h"

namespace engine {

class Runtime;

class BundleSceneSource : public SceneSource {
  public:
    std::optional<SceneText> FindScene(std::string_view name) override;

    // Adds one source to the runtime's scene manager unless it already has one from here.
    static void EnsureInstalled(Runtime& runtime);
    // The same for the current Runtime, if any.
    static void EnsureInstalled();
};

}  // namespace engine
