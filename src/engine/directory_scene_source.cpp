#include "engine/directory_scene_source.h"

#include <fstream>
#include <sstream>

namespace engine {

std::optional<SceneText> DirectorySceneSource::FindScene(std::string_view name) {
    // A scene name is one path segment; anything that could climb out of the folder is no scene.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    std::filesystem::path file = dir_ / (std::string(name) + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return SceneText{ss.str(), file.string()};
}

}  // namespace engine
