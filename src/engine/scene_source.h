#pragma once
// Where scene trees come from: the installed package's built-in scenes, and later the scene
// bundles, each register a source with the scene manager, which asks them by name (the most
// recently added first).

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct SceneText {
    std::string text;    // the scene's JSON tree
    std::string source;  // where it was read from, for error lines ("resources/scenes/login.json")
};

class SceneSource {
  public:
    virtual ~SceneSource() = default;
    // The scene's text, or nullopt when this source has no scene by that name.
    virtual std::optional<SceneText> FindScene(std::string_view name) = 0;
};

}  // namespace engine
