#pragma once
// A scene object's path in the scene tree, for log lines and diagnostics.

#include <string>

namespace engine {
class Transform;
}

namespace shell {

class SceneExtensions {
  public:
    // "/<name>" for a root; otherwise the parent's path, "/" and the name.
    static std::string GetPath(const engine::Transform& transform);
};

}  // namespace shell
