/*
 * Routes each notification to the handler stored for it, adding the owning object as first
 * argument. An empty handler is skipped.
 */
#include "toolkit/ui_event_listener.h"

#include "engine/scene_object.h"

namespace toolkit {

namespace {
// A copy, so a handler that replaces itself finishes its own run.
template <class F, class... A>
void Call(const F& handler, A... args) {
    F copy = handler;
    if (copy) copy(args...);
}
}  // namespace

UIEventListener* UIEventListener::Get(engine::SceneObject& go) {
    // An existing listener is reused, so handlers assigned earlier by other callers stay in place.
    if (auto* l = go.GetComponent<UIEventListener>()) return l;
    return go.AddComponent<UIEventListener>();
}

void UIEventListener::OnClick() {
    Call(onClick, &Owner());
}
void UIEventListener::OnDoubleClick() {
    Call(onDoubleClick, &Owner());
}
void UIEventListener::OnHover(bool isOver) {
    Call(onHover, &Owner(), isOver);
}
void UIEventListener::OnPress(bool isPressed) {
    Call(onPress, &Owner(), isPressed);
}
void UIEventListener::OnSelect(bool selected) {
    Call(onSelect, &Owner(), selected);
}
void UIEventListener::OnScroll(float delta) {
    Call(onScroll, &Owner(), delta);
}
void UIEventListener::OnDragStart() {
    Call(onDragStart, &Owner());
}
void UIEventListener::OnDrag(engine::Vector2 delta) {
    Call(onDrag, &Owner(), delta);
}
void UIEventListener::OnDragOver(engine::SceneObject* dragged) {
    Call(onDragOver, &Owner(), dragged);
}
void UIEventListener::OnDragOut(engine::SceneObject* dragged) {
    Call(onDragOut, &Owner(), dragged);
}
void UIEventListener::OnDragEnd() {
    Call(onDragEnd, &Owner());
}
void UIEventListener::OnDrop(engine::SceneObject* dragged) {
    Call(onDrop, &Owner(), dragged);
}

bool UIEventListener::ReceiveMessage(std::string_view method, const std::string& text) {
    // Lets a click sent as a plain message run the same handler as the typed call. It counts as
    // taken even when onClick is empty; other names are left to the base class. Send in the UI
    // camera does not message receivers, so one notification does not run the handler twice.
    if (method == "OnClick") {
        OnClick();
        return true;
    }
    return engine::Component::ReceiveMessage(method, text);
}

}  // namespace toolkit
