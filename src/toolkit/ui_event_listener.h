#pragma once
// Per-object event hooks of the toolkit: one click handler, called with the clicked object.
// Get() finds the listener of an object or adds one.

#include <functional>
#include <string>
#include <string_view>

#include "engine/class_description.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

class UIEventListener : public engine::Component {
  public:
    using ObjectDelegate = std::function<void(engine::SceneObject*)>;

    static UIEventListener* Get(engine::SceneObject& go);

    // Calls the click handler, if any, with this object.
    void OnClick();
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    ObjectDelegate onClick;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIEventListener").Base(engine::kClass<engine::Component>);
        d.Field("onClick", &UIEventListener::onClick, engine::kScriptOnly);
    }
};

}  // namespace toolkit
