#pragma once
// Layout values of a scene object set from the scripts without building vectors there.

#include <string>

namespace engine {
class SceneObject;
}

namespace shell {

class LuaUtil {
  public:
    // Local position and local scale of the object's transform.
    static void SetPosition(engine::SceneObject* o, float x, float y, float z);
    static void SetScale(engine::SceneObject* o, float x, float y, float z);
    // The size of its rect transform (sizeDelta). Throws std::invalid_argument for an object
    // without one.
    static void SetSize(engine::SceneObject* o, float x, float y);
    // "<width>,<height>", each the shortest text that reads back as the same number.
    static std::string GetSize(engine::SceneObject* o);
};

}  // namespace shell
