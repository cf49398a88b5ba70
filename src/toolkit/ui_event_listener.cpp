#include "toolkit/ui_event_listener.h"

#include "engine/scene_object.h"

namespace toolkit {

UIEventListener* UIEventListener::Get(engine::SceneObject& go) {
    if (auto* l = go.GetComponent<UIEventListener>()) return l;
    return go.AddComponent<UIEventListener>();
}

void UIEventListener::OnClick() {
    // A copy, so a handler that replaces itself finishes its own run.
    ObjectDelegate handler = onClick;
    if (handler) handler(&Owner());
}

bool UIEventListener::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method == "OnClick") {
        OnClick();
        return true;
    }
    return engine::Component::ReceiveMessage(method, text);
}

}  // namespace toolkit
