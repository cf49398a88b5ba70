#pragma once
// Scenes stored as "<name>.json" files in one directory (an unpacked package's
// resources/scenes/, or a tool's output).

#include <filesystem>

#include "engine/scene_source.h"

namespace engine {

class DirectorySceneSource : public SceneSource {
  public:
    explicit DirectorySceneSource(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::optional<SceneText> FindScene(std::string_view name) override;

  private:
    std::filesystem::path dir_;
};

}  // namespace engine
