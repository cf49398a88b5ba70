/*
 * Keeps scene texts by name and returns copies; adding an existing name replaces its scene, and an
 * unknown name gives nullopt.
 */
#include "engine/memory_scene_source.h"

namespace engine {

void MemorySceneSource::Add(std::string name, std::string json, std::string source) {
    // Must come before name is moved from below.
    if (source.empty()) source = "memory:" + name;
    scenes_[std::move(name)] = SceneText{std::move(json), std::move(source)};
}

std::optional<SceneText> MemorySceneSource::FindScene(std::string_view name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
