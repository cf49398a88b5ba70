/*
 * Lets code react to pointer notifications on an object by assigning functions instead of writing
 * a component. The camera calls the On... overrides, and each of them runs the field of the same
 * name in lower camel case.
 */
#pragma once
// Per-object handlers of the toolkit's notifications (ui_event_receiver.h), each called with
// this object (and the notification's value). Get() finds the listener of an object or adds
// one. Handlers are replaced, not added to, by assignment.

#include <functional>
#include <string>
#include <string_view>

#include "engine/class_description.h"
#include "engine/component.h"
#include "engine/vector2.h"
#include "toolkit/ui_event_receiver.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

// Derives from Component and not from Behaviour, so the UI camera has no enabled flag to test:
// handlers run as long as the object is active and the listener is awake.
class UIEventListener : public engine::Component, public UIEventReceiver {
  public:
    using VoidDelegate = std::function<void(engine::SceneObject* go)>;
    using ObjectDelegate = VoidDelegate;
    using BoolDelegate = std::function<void(engine::SceneObject* go, bool state)>;
    using FloatDelegate = std::function<void(engine::SceneObject* go, float delta)>;
    using VectorDelegate = std::function<void(engine::SceneObject* go, engine::Vector2 delta)>;
    using ObjectPairDelegate =
        std::function<void(engine::SceneObject* go, engine::SceneObject* other)>;

    static UIEventListener* Get(engine::SceneObject& go);

    void OnClick() override;
    void OnDoubleClick() override;
    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnSelect(bool selected) override;
    void OnScroll(float delta) override;
    void OnDragStart() override;
    void OnDrag(engine::Vector2 delta) override;
    void OnDragOver(engine::SceneObject* dragged) override;
    void OnDragOut(engine::SceneObject* dragged) override;
    void OnDragEnd() override;
    void OnDrop(engine::SceneObject* dragged) override;
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    // Handlers start out empty. An object with a listener still counts as having taken a
    // notification whose handler is empty.
    VoidDelegate onClick;
    VoidDelegate onDoubleClick;
    BoolDelegate onHover;
    BoolDelegate onPress;
    BoolDelegate onSelect;
    FloatDelegate onScroll;
    VoidDelegate onDragStart;
    VectorDelegate onDrag;
    // In the three pair handlers `go` is this listener's object, the one under the pointer or
    // being left, and `other` is the one being dragged.
    ObjectPairDelegate onDragOver;
    ObjectPairDelegate onDragOut;
    VoidDelegate onDragEnd;
    ObjectPairDelegate onDrop;

    // A further notification needs its override, its field and a line here, or the field is
    // missing from the class description.
    template <class D>
    static void Describe(D& d) {
        d.Name("UIEventListener").Base(engine::kClass<engine::Component>);
        d.Field("onClick", &UIEventListener::onClick, engine::kScriptOnly);
        d.Field("onDoubleClick", &UIEventListener::onDoubleClick, engine::kScriptOnly);
        d.Field("onHover", &UIEventListener::onHover, engine::kScriptOnly);
        d.Field("onPress", &UIEventListener::onPress, engine::kScriptOnly);
        d.Field("onSelect", &UIEventListener::onSelect, engine::kScriptOnly);
        d.Field("onScroll", &UIEventListener::onScroll, engine::kScriptOnly);
        d.Field("onDragStart", &UIEventListener::onDragStart, engine::kScriptOnly);
        d.Field("onDrag", &UIEventListener::onDrag, engine::kScriptOnly);
        d.Field("onDragOver", &UIEventListener::onDragOver, engine::kScriptOnly);
        d.Field("onDragOut", &UIEventListener::onDragOut, engine::kScriptOnly);
        d.Field("onDragEnd", &UIEventListener::onDragEnd, engine::kScriptOnly);
        d.Field("onDrop", &UIEventListener::onDrop, engine::kScriptOnly);
    }
};

}  // namespace toolkit
