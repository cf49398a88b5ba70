#include "engine/package_scene_source.h"

#include "engine/package.h"

namespace engine {

std::optional<SceneText> PackageSceneSource::FindScene(std::string_view name) {
    // A name with a path separator or a dot-dot would reach outside resources/scenes/.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    const std::string entry = Package::SceneEntry(name);
    auto text = package_.ReadText(entry);
    if (!text) return std::nullopt;
    return SceneText{std::move(*text), package_.Describe(entry)};
}

}  // namespace engine
