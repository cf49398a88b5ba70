#pragma once
// Hands a toolkit event on to the scripts: OnUIEvent calls the Lua global
// "CSCall_LuaEventHandler" with eventName and eventTag. A click on the object (the "OnClick"
// message) is such an event; code may also wire OnUIEvent into any click list.

#include <string>
#include <string_view>

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UIEvent : public engine::Behaviour {
  public:
    // Nothing without a running VM; a script error propagates to the caller.
    void OnUIEvent();
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    std::string eventName;
    std::string eventTag;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIEvent").Base(engine::kClass<engine::Behaviour>);
        d.Field("eventName", &UIEvent::eventName);
        d.Field("eventTag", &UIEvent::eventTag);
    }
};

}  // namespace shell
