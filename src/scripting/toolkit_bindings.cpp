/*
 * Describes the toolkit's widgets, panels, input and layout classes to the script bridge.
 * AddToolkitClasses is the way in: it puts one entry per class or enum table into the class table,
 * and the functions above it run when that table is bound to a VM. Register functions get the
 * whole VM and open their own class or enum table, while Bind functions get a class already opened
 * and add members to it. Lambdas stand in where a C++ signature doesn't suit scripts: to pick an
 * overload, turn a fixed array into a list, resolve a handle or return an out parameter.
 */
#include "scripting/toolkit_bindings.h"

#include <array>
#include <optional>
#include <string>
#include <tuple>

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/color.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "engine/transform.h"
#include "toolkit/box_collider.h"
#include "toolkit/event_delegate.h"
#include "toolkit/renderer.h"
#include "toolkit/spring_panel.h"
#include "toolkit/spring_position.h"
#include "toolkit/ui_basic_sprite.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_drag_scroll_view.h"
#include "toolkit/ui_draw_call.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_scroll_view.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_texture.h"
#include "toolkit/ui_tweener.h"
#include "toolkit/ui_widget.h"
#include "toolkit/ui_wrap_content.h"

namespace shell {
namespace {

using namespace toolkit;
using engine::Vector2;
using engine::Vector3;

// Copies the four corners, in their order, into a vector, the list form the bindings here return.
// Each read makes a new list, so a script that changes it doesn't move the panel or widget.
std::vector<Vector3> Corners(const std::array<Vector3, 4>& c) {
    return {c.begin(), c.end()};
}

// Add appends without looking for an equal delegate, so adding one twice puts two entries in the
// button's click list. Set replaces the whole list: a button with three handlers has exactly one
// afterwards. Both store a copy of the delegate, so changing oneShot on the script's own delegate
// later doesn't reach the stored one.
void RegisterEventDelegateLua(bridge::LuaState& lua) {
    bridge::Class<EventDelegate>(lua, "EventDelegate")
        .Static("new", [](std::function<void()> f) { return EventDelegate(std::move(f)); })
        .Method("Execute", [](const EventDelegate& d) { d.Execute(); })
        .Property("isValid", &EventDelegate::IsValid)
        .Field("oneShot", &EventDelegate::oneShot)
        // The click list of a button, as the toolkit's scripts write it.
        .Static("Add", [](UIButton& b, const EventDelegate& d) { b.onClick.push_back(d); })
        .Static("Set", [](UIButton& b, const EventDelegate& d) { b.onClick.assign(1, d); });
}

// The named colours come from getters that return a new value at each read, so a script that
// writes to a channel of Color.white changes its own copy and not the constant.
void RegisterColorLua(bridge::LuaState& lua) {
    bridge::Class<engine::Color>(lua, "Color")
        .Static(
            "new",
            [](std::optional<float> r, std::optional<float> g, std::optional<float> b,
               std::optional<float> a) {
                // Missing channels become 0, but a missing alpha becomes 1: Color.new(1) is opaque
                // red (1, 0, 0, 1) and Color.new() is opaque black, not clear.
                return engine::Color{r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
            })
        .Field("r", &engine::Color::r)
        .Field("g", &engine::Color::g)
        .Field("b", &engine::Color::b)
        .Field("a", &engine::Color::a)
        .Method("Equals", [](const engine::Color& x, const engine::Color& y) { return x == y; })
        .StaticProperty("white", [] { return engine::Color::White(); })
        .StaticProperty("black", [] { return engine::Color::Black(); })
        .StaticProperty("clear", [] { return engine::Color::Clear(); });
}

// Pivot is an enum of its own rather than one nested in the widget class, so it is bound as a
// separate table under a dotted name. The strings are what scripts write and are paired with the
// values by hand: a wrong pair still compiles, and renaming an enumerator in C++ leaves the
// script's name as it was.
void RegisterPivotLua(bridge::LuaState& lua) {
    bridge::EnumTable<Pivot>(lua, "UIWidget.Pivot")
        .Value("TopLeft", Pivot::TopLeft)
        .Value("Top", Pivot::Top)
        .Value("TopRight", Pivot::TopRight)
        .Value("Left", Pivot::Left)
        .Value("Center", Pivot::Center)
        .Value("Right", Pivot::Right)
        .Value("BottomLeft", Pivot::BottomLeft)
        .Value("Bottom", Pivot::Bottom)
        .Value("BottomRight", Pivot::BottomRight);
}

// Only renderQueue can be written from scripts; the depth range and the counts are results to
// read. vertexCount is taken from the vertex list at each read and cast from size_t to a plain
// int.
void RegisterDrawCallLua(bridge::LuaState& lua) {
    bridge::Class<UIDrawCall>(lua, "UIDrawCall")
        .Field("renderQueue", &UIDrawCall::renderQueue)
        .FieldReadOnly("depthStart", &UIDrawCall::depthStart)
        .FieldReadOnly("depthEnd", &UIDrawCall::depthEnd)
        .FieldReadOnly("widgetCount", &UIDrawCall::widgetCount)
        .Property("vertexCount",
                  [](const UIDrawCall& d) { return static_cast<int>(d.call.vertices.size()); })
        .Enum<UIDrawCall::Clipping>(
            "Clipping", {{"None", UIDrawCall::Clipping::None},
                         {"SoftClip", UIDrawCall::Clipping::SoftClip},
                         {"ConstrainButDontClip", UIDrawCall::Clipping::ConstrainButDontClip}});
}

// The lambda fixes the signature of GetPixelSizeAdjustment as the bridge sees it: one scene
// object, taken by reference, so there is no null case to handle inside.
void BindUIRootMembers(bridge::Class<UIRoot>& c) {
    c.Method("UpdateScale", &UIRoot::UpdateScale)
        .Static("FitsByHeight", &UIRoot::FitsByHeight)
        .Static("GetPixelSizeAdjustment",
                [](const engine::SceneObject& go) { return UIRoot::GetPixelSizeAdjustment(go); })
        .Enum<UIRoot::Scaling>("Scaling",
                               {{"Flexible", UIRoot::Scaling::Flexible},
                                {"Constrained", UIRoot::Scaling::Constrained},
                                {"ConstrainedOnMobiles", UIRoot::Scaling::ConstrainedOnMobiles}});
}

// IsVisible is bound twice under one name, and the argument's type, a widget or a world position,
// tells the two calls apart. Each lambda picks one C++ overload, which a bare &UIPanel::IsVisible
// could not do. The corner lists and drawCalls are copies made at the read, so a script that keeps
// one holds the state of that moment and has to read again after a change.
void BindUIPanelMembers(bridge::Class<UIPanel>& c) {
    c.Method("GetViewSize", &UIPanel::GetViewSize)
        .Method("CalculateConstrainOffset", &UIPanel::CalculateConstrainOffset)
        .Method("ConstrainTargetToBounds", &UIPanel::ConstrainTargetToBounds)
        .Method("IsVisible", [](const UIPanel& p, const UIWidget& w) { return p.IsVisible(w); })
        .Method("IsVisible", [](const UIPanel& p, Vector3 world) { return p.IsVisible(world); })
        .Method("Refresh", &UIPanel::Refresh)
        .Method("SetDirty", &UIPanel::SetDirty)
        .Property("hasCumulativeClipping", &UIPanel::hasCumulativeClipping)
        .Property("parentPanel", &UIPanel::parentPanel)
        .Property("localCorners", [](const UIPanel& p) { return Corners(p.localCorners()); })
        .Property("worldCorners", [](const UIPanel& p) { return Corners(p.worldCorners()); })
        .Property("drawCalls", [](const UIPanel& p) { return p.drawCalls(); })
        .Property("widgetCount",
                  [](const UIPanel& p) { return static_cast<int>(p.widgets().size()); })
        .Static("Find", [](const engine::Transform& t) { return UIPanel::Find(t); })
        .Static("List", &UIPanel::List)
        .Enum<UIPanel::RenderQueue>("RenderQueue", {{"Automatic", UIPanel::RenderQueue::Automatic},
                                                    {"StartAt", UIPanel::RenderQueue::StartAt},
                                                    {"Explicit", UIPanel::RenderQueue::Explicit}});
}

// Every property bound here has a getter and no setter. Of the members in this list, SetDimensions
// is the one that takes a new size, and localSize reads the size back. The corners go through
// Corners, so scripts get a list of four points.
void BindUIWidgetMembers(bridge::Class<UIWidget>& c) {
    c.Method("MarkAsChanged", &UIWidget::MarkAsChanged)
        .Method("MakePixelPerfect", &UIWidget::MakePixelPerfect)
        .Method("ResizeCollider", &UIWidget::ResizeCollider)
        .Method("SetDimensions", &UIWidget::SetDimensions)
        .Property("localSize", &UIWidget::localSize)
        .Property("drawingDimensions", &UIWidget::drawingDimensions)
        .Property("localCorners", [](const UIWidget& w) { return Corners(w.localCorners()); })
        .Property("worldCorners", [](const UIWidget& w) { return Corners(w.worldCorners()); })
        .Property("panel", &UIWidget::panel)
        .Property("drawCall", &UIWidget::drawCall)
        .Property("isVisible", &UIWidget::isVisible)
        .Property("hasChanged", &UIWidget::hasChanged)
        .Property("mainTexture", &UIWidget::mainTexture);
}

// Adds enum tables only. This FillDirection is a different type from the one of UIProgressBar,
// with other entries, so a script must take the value from the table of the class it is setting.
void BindUIBasicSpriteMembers(bridge::Class<UIBasicSprite>& c) {
    c.Enum<UIBasicSprite::Type>("Type", {{"Simple", UIBasicSprite::Type::Simple},
                                         {"Sliced", UIBasicSprite::Type::Sliced},
                                         {"Tiled", UIBasicSprite::Type::Tiled},
                                         {"Filled", UIBasicSprite::Type::Filled}})
        .Enum<UIBasicSprite::FillDirection>(
            "FillDirection", {{"Horizontal", UIBasicSprite::FillDirection::Horizontal},
                              {"Vertical", UIBasicSprite::FillDirection::Vertical},
                              {"Radial90", UIBasicSprite::FillDirection::Radial90},
                              {"Radial180", UIBasicSprite::FillDirection::Radial180},
                              {"Radial360", UIBasicSprite::FillDirection::Radial360}})
        .Enum<UIBasicSprite::Flip>("Flip", {{"Nothing", UIBasicSprite::Flip::Nothing},
                                            {"Horizontally", UIBasicSprite::Flip::Horizontally},
                                            {"Vertically", UIBasicSprite::Flip::Vertically},
                                            {"Both", UIBasicSprite::Flip::Both}});
}

void BindUISpriteMembers(bridge::Class<UISprite>& c) {
    c.Method("GetAtlasSprite", &UISprite::GetAtlasSprite);
}

void BindUILabelMembers(bridge::Class<UILabel>& c) {
    // These getters take the label by non-const reference, unlike those of the panel and the
    // widget, so don't assume that reading one leaves the label untouched.
    c.Property("printedSize", [](UILabel& l) { return l.printedSize(); })
        .Property("processedText", [](UILabel& l) { return l.processedText(); })
        .Property("finalFontSize", [](UILabel& l) { return l.finalFontSize(); })
        .Method("Wrap",
                [](UILabel& l, std::string_view text) {
                    // Receives the wrapped text, which C++ returns through an out parameter. The
                    // name is legal: final is special only in certain places of a class or virtual
                    // function declaration.
                    std::string final;
                    bool fits = l.Wrap(text, final);
                    // The flag comes first and the text second. The text is returned when fits is
                    // false too, so a script has to check the flag before relying on it.
                    return std::make_tuple(fits, final);
                })
        .Enum<UILabel::Overflow>("Overflow", {{"ShrinkContent", UILabel::Overflow::ShrinkContent},
                                              {"ClampContent", UILabel::Overflow::ClampContent},
                                              {"ResizeFreely", UILabel::Overflow::ResizeFreely},
                                              {"ResizeHeight", UILabel::Overflow::ResizeHeight}})
        .Enum<UILabel::Alignment>("Alignment", {{"Automatic", UILabel::Alignment::Automatic},
                                                {"Left", UILabel::Alignment::Left},
                                                {"Center", UILabel::Alignment::Center},
                                                {"Right", UILabel::Alignment::Right},
                                                {"Justified", UILabel::Alignment::Justified}})
        .Enum<UILabel::Effect>("Effect", {{"None", UILabel::Effect::None},
                                          {"Shadow", UILabel::Effect::Shadow},
                                          {"Outline", UILabel::Effect::Outline},
                                          {"Outline8", UILabel::Effect::Outline8}});
}

// isEnabled can be read and assigned, but state has only a getter: scripts change it by calling
// SetState with a value of the State table. OnClick is bound as an ordinary method, so a script
// can call it directly.
void BindUIButtonMembers(bridge::Class<UIButton>& c) {
    c.Property("isEnabled", &UIButton::isEnabled, &UIButton::SetIsEnabled)
        .Property("state", &UIButton::state)
        .Method("SetState", &UIButton::SetState)
        .Method("OnClick", &UIButton::OnClick)
        .Enum<UIButton::State>("State", {{"Normal", UIButton::State::Normal},
                                         {"Hover", UIButton::State::Hover},
                                         {"Pressed", UIButton::State::Pressed},
                                         {"Disabled", UIButton::State::Disabled}});
}

void BindUIEventListenerMembers(bridge::Class<UIEventListener>& c) {
    c.Static("Get", [](engine::SceneObject& go) { return UIEventListener::Get(go); });
}

// The four values bound with Field can be written, the rest only read. current, pressed and
// dragged are handles in C++; each read resolves them with Get, so the script receives the object
// itself, or null when the handle has none. What scripts get from UICamera.currentTouch is a copy
// of this type, so a write to its fields stays in that copy.
void RegisterTouchLua(bridge::LuaState& lua) {
    using T = UICamera::MouseOrTouch;
    bridge::Class<T>(lua, "UICamera.MouseOrTouch")
        .Field("pos", &T::pos)
        .Field("delta", &T::delta)
        .Field("totalDelta", &T::totalDelta)
        .Field("clickNotification", &T::clickNotification)
        .Property("current", [](const T& t) { return t.current.Get(); })
        .Property("pressed", [](const T& t) { return t.pressed.Get(); })
        .Property("dragged", [](const T& t) { return t.dragged.Get(); })
        .Property("dragStarted", [](const T& t) { return t.dragStarted; });
}

void BindUICameraMembers(bridge::Class<UICamera>& c) {
    // Notify and Click take the object as a pointer and pass it on unchecked, so the handling of
    // null is left to UICamera. Among the static properties only selectedObject has a setter.
    c.Static("Notify", [](engine::SceneObject* go,
                          std::string_view eventName) { return UICamera::Notify(go, eventName); })
        .Static("Click", [](engine::SceneObject* go) { return UICamera::Click(go); })
        // The touch as a copy, except its click rule, which a drag handler may change.
        .StaticProperty("currentTouch",
                        []() -> std::optional<UICamera::MouseOrTouch> {
                            UICamera::MouseOrTouch* t = UICamera::currentTouch();
                            // No touch is being handled, so the script gets an empty value and
                            // must test for it before reading a field.
                            if (!t) return std::nullopt;
                            // Copied so that the script's value doesn't depend on the lifetime of
                            // the camera's own touch.
                            return *t;
                        })
        .Static("SetClickNotification",
                [](UICamera::ClickNotification n) {
                    // Writes to the live touch, which a change to the copy from currentTouch would
                    // not reach. Outside touch handling there is nothing to change and the call
                    // does nothing.
                    if (UICamera::MouseOrTouch* t = UICamera::currentTouch())
                        t->clickNotification = n;
                })
        .StaticProperty("currentCamera", &UICamera::currentCamera)
        .StaticProperty("hoveredObject", &UICamera::hoveredObject)
        .StaticProperty("selectedObject", &UICamera::selectedObject, &UICamera::SetSelectedObject)
        .StaticProperty("lastEventPosition", &UICamera::lastEventPosition)
        .StaticProperty("isDragging", &UICamera::isDragging)
        .Static("IsPressed", [](const engine::SceneObject* go) { return UICamera::IsPressed(go); })
        .Static("FindCameraForLayer", &UICamera::FindCameraForLayer)
        .Static("list", &UICamera::list)
        .Static("Raycast",
                [](Vector2 screen) -> engine::SceneObject* {
                    // Filled by Raycast and dropped afterwards: scripts receive only the object
                    // that was hit, or null when the ray hits nothing.
                    UICamera::Hit hit;
                    return UICamera::Raycast(screen, hit) ? hit.go : nullptr;
                })
        .Enum<UICamera::ClickNotification>(
            "ClickNotification", {{"None", UICamera::ClickNotification::None},
                                  {"Always", UICamera::ClickNotification::Always},
                                  {"BasedOnDelta", UICamera::ClickNotification::BasedOnDelta}});
}

void BindUIScrollViewMembers(bridge::Class<UIScrollView>& c) {
    // RestrictWithinBounds is bound twice, and the number of arguments tells the calls apart: one
    // for the short form, three for the long one. Both pass the C++ result back to the script.
    c.Property("panel", &UIScrollView::panel)
        .Property("bounds",
                  [](UIScrollView& s) {
                      // The reference is used only to copy the two corners out, so the script's
                      // list is not tied to the view's own bounds.
                      const UIBounds& b = s.bounds();
                      // The minimum corner comes first and the maximum second. The size is their
                      // difference: (-50, -100, 0) and (50, 100, 0) describe an area of 100 by
                      // 200.
                      return std::vector<Vector3>{b.min, b.max};
                  })
        .Method("InvalidateBounds", &UIScrollView::InvalidateBounds)
        .Method("RestrictWithinBounds",
                [](UIScrollView& s, bool instant) { return s.RestrictWithinBounds(instant); })
        .Method("RestrictWithinBounds",
                [](UIScrollView& s, bool instant, bool h, bool v) {
                    return s.RestrictWithinBounds(instant, h, v);
                })
        .Method("DisableSpring", &UIScrollView::DisableSpring)
        .Method("SetDragAmount", &UIScrollView::SetDragAmount)
        .Method("ResetPosition", &UIScrollView::ResetPosition)
        .Method("UpdatePosition", &UIScrollView::UpdatePosition)
        .Method("MoveRelative", &UIScrollView::MoveRelative)
        .Method("MoveAbsolute", &UIScrollView::MoveAbsolute)
        .Method("Press", &UIScrollView::Press)
        .Method("Drag", &UIScrollView::Drag)
        .Method("Scroll", &UIScrollView::Scroll)
        .Property("shouldMoveHorizontally", &UIScrollView::shouldMoveHorizontally)
        .Property("shouldMoveVertically", &UIScrollView::shouldMoveVertically)
        .Enum<UIScrollView::Movement>("Movement",
                                      {{"Horizontal", UIScrollView::Movement::Horizontal},
                                       {"Vertical", UIScrollView::Movement::Vertical},
                                       {"Unrestricted", UIScrollView::Movement::Unrestricted},
                                       {"Custom", UIScrollView::Movement::Custom}})
        .Enum<UIScrollView::DragEffect>(
            "DragEffect", {{"None", UIScrollView::DragEffect::None},
                           {"Momentum", UIScrollView::DragEffect::Momentum},
                           {"MomentumAndSpring", UIScrollView::DragEffect::MomentumAndSpring}});
}

// Arrangement and Sorting both have entries called Horizontal and Vertical, but they are separate
// enums and their numbers need not agree. Arrangement.Horizontal can't stand in for
// Sorting.Horizontal.
void BindUIGridMembers(bridge::Class<UIGrid>& c) {
    c.Method("Reposition", &UIGrid::Reposition)
        .Method("GetChildList", &UIGrid::GetChildList)
        .Method("GetChild", &UIGrid::GetChild)
        .Enum<UIGrid::Arrangement>("Arrangement", {{"Horizontal", UIGrid::Arrangement::Horizontal},
                                                   {"Vertical", UIGrid::Arrangement::Vertical}})
        .Enum<UIGrid::Sorting>("Sorting", {{"None", UIGrid::Sorting::None},
                                           {"Alphabetic", UIGrid::Sorting::Alphabetic},
                                           {"Horizontal", UIGrid::Sorting::Horizontal},
                                           {"Vertical", UIGrid::Sorting::Vertical},
                                           {"Custom", UIGrid::Sorting::Custom}});
}

// Bound by bare member pointers, which works while each name has a single C++ function. A second
// overload of one of them would make the pointer ambiguous and call for a lambda, as with
// UIPanel's IsVisible.
void BindUIWrapContentMembers(bridge::Class<UIWrapContent>& c) {
    c.Method("SortBasedOnScrollMovement", &UIWrapContent::SortBasedOnScrollMovement)
        .Method("SortAlphabetically", &UIWrapContent::SortAlphabetically)
        .Method("WrapContent", &UIWrapContent::WrapContent);
}

void BindSpringPanelMembers(bridge::Class<SpringPanel>& c) {
    // Scripts must pass all three arguments: a lambda doesn't carry over default values from C++,
    // and none are given to the bridge here. The object is taken by reference, and the result of
    // Begin goes back to the script.
    c.Static("Begin", [](engine::SceneObject& go, Vector3 pos, float strength) {
        return SpringPanel::Begin(go, pos, strength);
    });
}

void BindSpringPositionMembers(bridge::Class<SpringPosition>& c) {
    // Has the same arguments in the same order as SpringPanel's Begin, so scripts call both alike;
    // keep the two in step.
    c.Static("Begin", [](engine::SceneObject& go, Vector3 pos, float strength) {
        return SpringPosition::Begin(go, pos, strength);
    });
}

// The direction names say where the bar starts and where it ends. They belong to this class's own
// enum and are not interchangeable with the sprite's FillDirection values.
void BindUIProgressBarMembers(bridge::Class<UIProgressBar>& c) {
    c.Method("ForceUpdate", &UIProgressBar::ForceUpdate)
        .Enum<UIProgressBar::FillDirection>(
            "FillDirection", {{"LeftToRight", UIProgressBar::FillDirection::LeftToRight},
                              {"RightToLeft", UIProgressBar::FillDirection::RightToLeft},
                              {"BottomToTop", UIProgressBar::FillDirection::BottomToTop},
                              {"TopToBottom", UIProgressBar::FillDirection::TopToBottom}});
}

// These playback controls and the Style table are bound on UITweener alone. TweenColor is listed
// right after it without a binder, so no members are added for it in these bindings.
void BindUITweenerMembers(bridge::Class<UITweener>& c) {
    c.Method("Play", &UITweener::Play)
        .Method("PlayForward", &UITweener::PlayForward)
        .Method("PlayReverse", &UITweener::PlayReverse)
        .Method("ResetToBeginning", &UITweener::ResetToBeginning)
        .Method("Sample", &UITweener::Sample)
        .Enum<UITweener::Style>("Style", {{"Once", UITweener::Style::Once},
                                          {"Loop", UITweener::Style::Loop},
                                          {"PingPong", UITweener::Style::PingPong}});
}

}  // namespace

// The order of the entries is the order of binding, and a class that names another as its base has
// to come after it, so put a new class below its base. Component entries with no function, such as
// UITexture and UIDragScrollView, get no extra members from here. Each call returns the table,
// which makes the whole list one chained statement.
void AddToolkitClasses(ClassTable& t) {
    t.Script(&RegisterEventDelegateLua)
        .Script(&RegisterColorLua)
        .Script(&RegisterDrawCallLua)
        .Component<UIButton>(&BindUIButtonMembers)
        .Component<UIEventListener>(&BindUIEventListenerMembers)
        .Script(&RegisterTouchLua)
        .Component<UICamera>(&BindUICameraMembers)

        .Component<UIRoot>(&BindUIRootMembers)
        .Component<UIPanel>(&BindUIPanelMembers)
        .Component<UIWidget>(&BindUIWidgetMembers)
        .Script(&RegisterPivotLua)
        .Component<UIBasicSprite>(&BindUIBasicSpriteMembers)
        .Component<UISprite>(&BindUISpriteMembers)
        .Component<UITexture>()
        .Component<UILabel>(&BindUILabelMembers)
        .Component<UIScrollView>(&BindUIScrollViewMembers)
        .Component<UIDragScrollView>()
        .Component<UIGrid>(&BindUIGridMembers)
        .Component<UIWrapContent>(&BindUIWrapContentMembers)
        .Component<SpringPanel>(&BindSpringPanelMembers)
        .Component<SpringPosition>(&BindSpringPositionMembers)
        .Component<UIProgressBar>(&BindUIProgressBarMembers)
        .Component<UITweener>(&BindUITweenerMembers)
        .Component<TweenColor>();
}

}  // namespace shell
