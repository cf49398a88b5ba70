#pragma once
// The installed package's built-in scenes (resources/scenes/<name>.json), for the scene
// manager; works for directory and zip packages alike.

#include "engine/scene_source.h"

namespace engine {

class Package;

class PackageSceneSource : public SceneSource {
  public:
    // The package must outlive the source (the App owns both ends).
    explicit PackageSceneSource(const Package& package) : package_(package) {}
    std::optional<SceneText> FindScene(std::string_view name) override;

  private:
    const Package& package_;
};

}  // namespace engine
