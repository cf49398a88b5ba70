/*
 * Exposes the touch and drag components to Lua and registers them with the engine. The Bind
 * functions list the methods scripts may call on a component, and AddTo pairs them with their
 * component types. Register hands the same AddTo to the class table, so one list serves both uses
 * and a new component is added in one place.
 */
#include "bridge/bridge.h"
#include "bridge/enum_table.h"
#include "core/class_table_lua.h"
#include "engine/ui/ui_components.h"
#include "ui/touch/dragable_card.h"
#include "ui/touch/touch_components.h"
#include "ui/touch/touch_event.h"
#include "ui/touch/ui_can_drag.h"
#include "ui/touch/ui_can_drop.h"
#include "ui/touch/ui_scroll_rect.h"
#include "ui/touch/ui_touch.h"

namespace shell {
namespace {

// The values come from the C++ enum, so scripts pass AddListener the same numbers its comparisons
// use.
void RegisterTouchEventLua(bridge::LuaState& lua) {
    bridge::EnumTable<TouchEvent>(lua, "TouchEvent")
        .Value("TOUCH_CLICK", TOUCH_CLICK)
        .Value("TOUCH_DOWN", TOUCH_DOWN)
        .Value("TOUCH_UP", TOUCH_UP)
        .Value("TOUCH_BEGIN_DRAG", TOUCH_BEGIN_DRAG)
        .Value("TOUCH_END_DRAG", TOUCH_END_DRAG)
        .Value("TOUCH_DRAG", TOUCH_DRAG);
}

// Of the TouchEvent codes, this AddListener takes click, down, up and drag; UIScrollRect takes the
// begin and end of a drag.
void BindUITouchMembers(bridge::Class<UITouch>& c) {
    c.Method("AddListener", &UITouch::AddListener)
        .Method("RemoveNodeEventListener", &UITouch::RemoveNodeEventListener);
}

void BindUIScrollRectMembers(bridge::Class<UIScrollRect>& c) {
    c.Method("AddListener", &UIScrollRect::AddListener);
}

void BindUICanDropMembers(bridge::Class<UICanDrop>& c) {
    // A script call takes the same path as the engine's drop event, with the dragged object read
    // from data.pointerDrag.
    c.Method("OnDrop", [](UICanDrop& d, engine::PointerEventData& data) {
         d.OnDrop(data);
     }).Method("OnDragHover", &UICanDrop::OnDragHover);
}

void BindUICanDragMembers(bridge::Class<UICanDrag>& c) {
    c.Method("OnBeginDrag",
             [](UICanDrag& d, engine::PointerEventData& data) { d.OnBeginDrag(data); })
        .Method("OnDrag", [](UICanDrag& d, engine::PointerEventData& data) { d.OnDrag(data); })
        .Method("OnEndDrag",
                [](UICanDrag& d, engine::PointerEventData& data) { d.OnEndDrag(data); })
        .Method("SetDrop", &UICanDrag::SetDrop);
}

// A script that drives a card itself must call OnBeginDrag before OnEndDrag, which may place the
// card from the data saved there.
void BindDragableCardMembers(bridge::Class<DragableCard>& c) {
    c.Method("OnBeginDrag",
             [](DragableCard& d, engine::PointerEventData& data) { d.OnBeginDrag(data); })
        .Method("OnDrag", [](DragableCard& d, engine::PointerEventData& data) { d.OnDrag(data); })
        .Method("OnEndDrag",
                [](DragableCard& d, engine::PointerEventData& data) { d.OnEndDrag(data); });
}

}  // namespace

void TouchComponents::AddTo(ClassTable& t) {
    t.Script(&RegisterTouchEventLua)
        .Component<UITouch>(&BindUITouchMembers)
        .Component<UIScrollRect>(&BindUIScrollRectMembers)
        .Component<UICanDrop>(&BindUICanDropMembers)
        .Component<UICanDrag>(&BindUICanDragMembers)
        .Component<DragableCard>(&BindDragableCardMembers);
}

void TouchComponents::Register() {
    // The engine's UI components go in before this module's own, among which UIScrollRect names
    // engine::ScrollRect as its base.
    engine::UIComponents::Register();
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
