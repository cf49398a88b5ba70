#pragma once
// Delivers pointer events to toolkit objects. There is no pointer here: a click is simulated by
// naming the object, which is how tests, the device stand-in and the scripts press a button.

#include <string_view>

namespace engine {
class SceneObject;
}

namespace toolkit {

class UICamera {
  public:
    // Sends the event (e.g. "OnClick") to every component of the object; false when the object
    // is missing, inactive, or nothing took the event.
    static bool Notify(engine::SceneObject* go, std::string_view eventName);
    static bool Click(engine::SceneObject* go) { return Notify(go, "OnClick"); }
};

}  // namespace toolkit
