#pragma once
// Scenes held in memory by name: the runtime's built-in default scene, tests and tools.

#include <map>
#include <string>

#include "engine/scene_source.h"

namespace engine {

class MemorySceneSource : public SceneSource {
  public:
    void Add(std::string name, std::string json, std::string source = {});
    void Remove(const std::string& name) { scenes_.erase(name); }
    std::optional<SceneText> FindScene(std::string_view name) override;

  private:
    std::map<std::string, SceneText, std::less<>> scenes_;
};

}  // namespace engine
