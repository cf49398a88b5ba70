#pragma once
// A toolkit button: a click runs every callback of its click list, in the order added, while
// the button is enabled on an active object. A click arrives as the "OnClick" message
// (UICamera::Notify, or SceneObject::SendMessage).

#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "toolkit/event_delegate.h"

namespace toolkit {

class UIButton : public engine::Behaviour {
  public:
    // Whether clicks are taken; a greyed-out button is disabled.
    bool isEnabled() const { return Enabled(); }
    void SetIsEnabled(bool enabled) { SetEnabled(enabled); }

    // Runs the click list (nothing while disabled or inactive).
    void OnClick();
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    std::vector<EventDelegate> onClick;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIButton").Base(engine::kClass<engine::Behaviour>);
        d.Field("onClick", &UIButton::onClick, engine::kScriptOnly);
    }
};

}  // namespace toolkit
