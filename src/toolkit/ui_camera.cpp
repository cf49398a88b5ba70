/*
 * Turns the mouse into notifications on scene objects by casting a ray through the enabled cameras
 * onto flat box colliders. Once a frame the front camera of list() runs ProcessPointer, which
 * raycasts and then goes through press, drag, release, hover and wheel in that order. The state of
 * a press lives in ToolkitWorld and not in a camera, so another camera can finish a press that one
 * began. The pointer steps deliver through Send, which allows for handlers that destroy components
 * or throw.
 */
#include "toolkit/ui_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/event_system.h"
#include "toolkit/box_collider.h"
#include "toolkit/toolkit_world.h"
#include "toolkit/ui_event_receiver.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_view.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

namespace {

using engine::SceneObject;

// Sends a notification: typed to the receivers, as a message to the other components.
template <class F>
bool Send(SceneObject* go, std::string_view message, F&& typed) {
    if (!go || !go->IsAlive() || !go->ActiveInHierarchy()) return false;
    // Handles to the components are collected first, because a handler may add or destroy
    // components while the loop runs. Each one is looked up again just before its call.
    std::vector<engine::Handle<engine::Component>> targets;
    for (const auto& c : go->Components())
        if (c->IsAlive() && c->IsAwake()) targets.emplace_back(c.get());
    bool taken = false;
    for (auto& h : targets) {
        engine::Component* c = h.Get();
        if (!c || c->IsDestroying()) continue;
        if (auto* r = dynamic_cast<UIEventReceiver*>(c)) {
            // A disabled behaviour is passed over and does not count as taking the notification. A
            // receiver that is no Behaviour, such as UIEventListener, has no enabled state to test
            // here.
            if (auto* b = dynamic_cast<engine::Behaviour*>(c); b && !b->IsActiveAndEnabled())
                continue;
            // An exception is reported and stops here, so the remaining components still get the
            // notification and the caller can finish updating the pointer state. The receiver
            // counts as having taken it even then.
            try {
                typed(*r);
            } catch (...) {
                if (engine::Runtime* rt = engine::Runtime::Current())
                    rt->ReportException(std::current_exception(), std::string(c->TypeName()) + "." +
                                                                      std::string(message) +
                                                                      " on '" + go->Name() + "'");
            }
            taken = true;
        } else if (c->ReceiveMessage(message, std::string())) {
            taken = true;
        }
    }
    return taken;
}

ToolkitWorld* World() {
    return ToolkitWorld::Current();
}

float Length(engine::Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The depth a hit box counts with: its widget's, else the front-most widget's below it.
int HitDepth(const SceneObject& go) {
    // A widget on the object itself decides alone, whether enabled or not; only the search below
    // it skips disabled widgets.
    if (UIWidget* w = go.GetComponent<UIWidget>()) return w->raycastDepth();
    int depth = 0;
    bool any = false;
    for (UIWidget* w : go.GetComponentsInChildren<UIWidget>()) {
        if (!w->IsActiveAndEnabled()) continue;
        // The first enabled widget replaces the starting 0 instead of being compared with it, so
        // negative depths survive: widgets at -5 and -3 give -3, not 0. With no enabled widget the
        // depth stays 0.
        depth = any ? std::max(depth, w->raycastDepth()) : w->raycastDepth();
        any = true;
    }
    return depth;
}

// Outside the region of a clipping panel above it, a hit does not count.
bool InsideClipping(const SceneObject& go, const engine::Vector3& point) {
    // Walks from the nearest panel up through its parents, and the point has to be visible in each
    // of them. An object without a panel passes.
    for (UIPanel* p = UIPanel::Find(go.GetTransform()); p; p = p->parentPanel())
        if (!p->IsVisible(point)) return false;
    return true;
}

}  // namespace

UIView UICamera::View() const {
    // Starting from the default view leaves the settings not assigned here at their defaults.
    // farClipPlane is not handed over; RaycastAll applies it as a limit on the hit distance.
    UIView v = UIView::Default();
    const engine::Transform& t = GetTransform();
    v.position = t.Position();
    v.rotation = t.Rotation();
    v.orthographicSize = orthographicSize;
    v.nearClipPlane = nearClipPlane;
    return v;
}

engine::Ray UICamera::ScreenPointToRay(engine::Vector2 p) const {
    return View().ScreenPointToRay(p);
}

engine::Vector3 UICamera::WorldToScreenPoint(const engine::Vector3& world) const {
    return View().WorldToScreen(world);
}

engine::Vector3 UICamera::ScreenToWorldPoint(const engine::Vector3& screen) const {
    return View().ScreenToWorld(screen);
}

std::vector<UICamera*> UICamera::list() {
    ToolkitWorld* tw = World();
    if (!tw) return {};
    // Sorts a copy, so the world keeps the order in which cameras were enabled. The stable sort
    // then lets the camera enabled earlier come first among equal depths, which also decides who
    // processes the pointer.
    std::vector<UICamera*> out = tw->cameras;
    std::stable_sort(out.begin(), out.end(),
                     [](const UICamera* a, const UICamera* b) { return a->depth > b->depth; });
    return out;
}

UICamera* UICamera::FindCameraForLayer(int layer) {
    // The range test comes before the shift because shifting an int by a negative count or by 32
    // and more is undefined. Layer 5, for example, tests the bit of value 32. This lookup goes by
    // cullingMask, while hits go by eventReceiverMask.
    for (UICamera* c : list())
        if (layer >= 0 && layer < 32 && (c->cullingMask & (1 << layer))) return c;
    return nullptr;
}

// Tests the box colliders camera by camera, highest depth first, and stops at the first camera
// with a hit. The result therefore holds hits of a single camera, sorted front to back.
std::vector<UICamera::Hit> UICamera::RaycastAll(engine::Vector2 screenPoint) {
    std::vector<Hit> hits;
    engine::Physics* physics = engine::Physics::Current();
    if (!physics) return hits;
    for (UICamera* cam : list()) {
        UIView view = cam->View();
        engine::Ray ray = view.ScreenPointToRay(screenPoint);
        for (engine::Collider* collider : physics->Colliders()) {
            auto* box = dynamic_cast<BoxCollider*>(collider);
            if (!box || !box->IsActiveAndEnabled()) continue;
            SceneObject& go = box->Owner();
            int layer = go.Layer();
            if (layer < 0 || layer >= 32 || !(cam->eventReceiverMask & (1 << layer))) continue;
            const engine::Transform& t = box->GetTransform();
            // The box is treated as a flat rectangle: a plane through its centre depth, facing
            // along its local z axis. The z size plays no part.
            engine::Plane plane{t.Rotation() * engine::Vector3{0, 0, -1},
                                t.TransformPoint({0, 0, box->center.z})};
            float distance = 0;
            if (!plane.Raycast(ray, distance)) continue;
            // With the default planes the range is 10 - (-10) = 20, so a hit at distance 20 still
            // counts and one at 20.5 does not.
            if (distance < 0 || distance > cam->farClipPlane - cam->nearClipPlane) continue;
            engine::Vector3 point = ray.GetPoint(distance);
            engine::Vector3 local = t.InverseTransformPoint(point);
            // Compared in local space, so the object's rotation and scale are already accounted
            // for. Edges count as inside, and a negative size covers the same area as a positive
            // one. A centre x of 10 with a width of 40 accepts local x from -10 to 30.
            if (std::fabs(local.x - box->center.x) > std::fabs(box->size.x) / 2 ||
                std::fabs(local.y - box->center.y) > std::fabs(box->size.y) / 2)
                continue;
            if (!InsideClipping(go, point)) continue;
            hits.push_back({&go, point, distance, HitDepth(go), cam});
        }
        // A camera with at least one hit hides the cameras behind it, whatever the widget depths
        // of their objects.
        if (!hits.empty()) break;
    }
    // Distance matters only between equal depths: a hit of depth 3 at distance 9 comes before one
    // of depth 1 at distance 2. Full ties keep the order of the collider list.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.distance < b.distance;
    });
    return hits;
}

bool UICamera::Raycast(engine::Vector2 screenPoint, Hit& hit) {
    auto hits = RaycastAll(screenPoint);
    // Without a hit the caller's `hit` is left untouched, so its value means something only after
    // true.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

void UICamera::Raycast(const engine::PointerEventData& data,
                       std::vector<engine::RaycastResult>& results) {
    // The first camera answers for all of them, as it processes the pointer for all.
    auto cams = list();
    if (cams.empty() || cams.front() != this) return;
    int index = 0;
    for (const Hit& h : RaycastAll(data.position)) {
        engine::RaycastResult r;
        r.gameObject = engine::Handle<SceneObject>(h.go);
        // Names the camera that made the hit, which need not be the one answering here.
        r.module = engine::Handle<engine::BaseRaycaster>(h.camera);
        r.distance = h.distance;
        r.depth = h.depth;
        r.index = index++;
        r.worldPosition = h.point;
        r.screenPosition = data.position;
        results.push_back(std::move(r));
    }
}

bool UICamera::Notify(SceneObject* go, std::string_view eventName) {
    // These four names have a typed call without arguments. Any other name, even OnPress, goes out
    // through SendMessage, as there is no value to pass to a typed call.
    if (eventName == "OnClick") return Send(go, eventName, [](UIEventReceiver& r) { r.OnClick(); });
    if (eventName == "OnDoubleClick")
        return Send(go, eventName, [](UIEventReceiver& r) { r.OnDoubleClick(); });
    if (eventName == "OnDragStart")
        return Send(go, eventName, [](UIEventReceiver& r) { r.OnDragStart(); });
    if (eventName == "OnDragEnd")
        return Send(go, eventName, [](UIEventReceiver& r) { r.OnDragEnd(); });
    if (!go || !go->IsAlive() || !go->ActiveInHierarchy()) return false;
    return go->SendMessage(eventName);
}

UICamera::MouseOrTouch* UICamera::currentTouch() {
    ToolkitWorld* tw = World();
    // Points at the live shared state, not a copy, so a handler can change clickNotification for
    // the press under way. Null without a world.
    return tw ? &tw->touch : nullptr;
}

UICamera* UICamera::currentCamera() {
    ToolkitWorld* tw = World();
    return tw ? tw->currentCamera.Get() : nullptr;
}

SceneObject* UICamera::hoveredObject() {
    ToolkitWorld* tw = World();
    return tw ? tw->hovered.Get() : nullptr;
}

SceneObject* UICamera::selectedObject() {
    ToolkitWorld* tw = World();
    return tw ? tw->selected.Get() : nullptr;
}

void UICamera::SetSelectedObject(SceneObject* go) {
    ToolkitWorld* tw = World();
    if (!tw || tw->selected.Get() == go) return;
    SceneObject* old = tw->selected.Get();
    // Stored before anyone is told, so handlers already see the new selection, and a handler that
    // selects the same object again returns at the check above instead of recursing. Null clears
    // the selection.
    tw->selected = engine::Handle<SceneObject>(go);
    Send(old, "OnSelect", [](UIEventReceiver& r) { r.OnSelect(false); });
    Send(go, "OnSelect", [](UIEventReceiver& r) { r.OnSelect(true); });
}

engine::Vector2 UICamera::lastEventPosition() {
    ToolkitWorld* tw = World();
    return tw ? tw->touch.pos : engine::Vector2{};
}

bool UICamera::IsPressed(const SceneObject* go) {
    ToolkitWorld* tw = World();
    return go && tw && tw->touch.pressStarted && tw->touch.pressed.Get() == go;
}

bool UICamera::isDragging() {
    ToolkitWorld* tw = World();
    // The handle is tested too: once the dragged object is gone this is false, although
    // dragStarted stays set until the release.
    return tw && tw->touch.dragStarted && tw->touch.dragged.Get();
}

void UICamera::OnEnable() {
    engine::BaseRaycaster::OnEnable();
    auto& cams = ToolkitWorld::Of(*this).cameras;
    // Registered at most once, so list() does not return the same camera twice.
    if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.push_back(this);
}

void UICamera::OnDisable() {
    engine::BaseRaycaster::OnDisable();
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    std::erase(tw.cameras, this);
    // Tested after the camera has been removed from the list. While another camera remains, the
    // press is left open for that one to carry on.
    if (tw.currentCamera.Get() == this && tw.cameras.empty()) ReleaseQuietly();
}

engine::Input* UICamera::InputSource() const {
    // An input set through SetInput takes precedence over the app's; null when there is neither.
    if (input_) return input_;
    engine::App* app = engine::App::Current();
    return app ? &app->Input() : nullptr;
}

void UICamera::Update() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    std::int64_t frame = engine::Time::FrameCount();
    // The frame mark is needed besides the front test below. If a handler enables a camera of
    // higher depth, that camera is now the front one, and its Update in the same frame would
    // process the same input again.
    if (tw.processedFrame == frame) return;
    auto cams = list();
    if (cams.empty() || cams.front() != this) return;
    tw.processedFrame = frame;
    tw.currentCamera = engine::Handle<UICamera>(this);
    // The hierarchy inspector switches the engine UI's input off; the toolkit's goes with it.
    bool off = engine::EventSystem::InputSuspended();
    if (off) {
        // Only the first suspended frame releases; later ones find the flag set and just return.
        if (!tw.suspended) ReleaseQuietly();
        tw.suspended = true;
        return;
    }
    tw.suspended = false;
    engine::Input* in = InputSource();
    if (in && in->MousePresent()) ProcessPointer(*in);
}

void UICamera::ProcessPointer(engine::Input& in) {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    MouseOrTouch& t = tw.touch;
    engine::Vector2 pos = in.MousePosition();
    // The first sample has no predecessor, so its delta is zero rather than a jump from the
    // origin.
    t.delta = t.hasPos ? pos - t.pos : engine::Vector2{};
    t.pos = pos;
    t.hasPos = true;
    Hit hit;
    bool any = Raycast(pos, hit);
    t.current = engine::Handle<SceneObject>(any ? hit.go : nullptr);
    // Over empty space worldPos keeps the point of the last hit.
    if (any) t.worldPos = hit.point;

    // Press, drag and release are tested in this order so that a button going down and up within
    // one frame still gives a complete click. A further button-down during a press is ignored.
    if (in.GetMouseButtonDown() && !t.pressStarted) ProcessPress();
    if (t.pressStarted && (t.delta.x != 0 || t.delta.y != 0)) ProcessDrag();
    if (in.GetMouseButtonUp() && t.pressStarted) ProcessRelease();

    // Hover stands still during a press. ProcessRelease clears pressStarted, so the change is
    // caught up in the same frame as the release.
    if (!t.pressStarted && tw.hovered.Get() != t.current.Get()) {
        SceneObject* old = tw.hovered.Get();
        tw.hovered = t.current;
        Send(old, "OnHover", [](UIEventReceiver& r) { r.OnHover(false); });
        Send(tw.hovered.Get(), "OnHover", [](UIEventReceiver& r) { r.OnHover(true); });
    }
    engine::Vector2 scroll = in.MouseScrollDelta();
    if (scroll.y != 0)
        Send(t.current.Get(), "OnScroll", [&](UIEventReceiver& r) { r.OnScroll(scroll.y); });
}

// A press over empty space is tracked as well: pressed and dragged are then null, no object is
// notified, and the selection is cleared.
void UICamera::ProcessPress() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    MouseOrTouch& t = tw.touch;
    t.pressStarted = true;
    t.dragStarted = false;
    // Moves before the press are no drag.
    t.delta = {};
    t.totalDelta = {};
    // Reset before OnPress goes out, so a choice made by a handler of this press is kept.
    t.clickNotification = ClickNotification::Always;
    t.pressed = t.current;
    t.dragged = t.current;
    t.last = t.current;
    t.pressTime = engine::Time::UnscaledTime();
    Send(t.pressed.Get(), "OnPress", [](UIEventReceiver& r) { r.OnPress(true); });
    SetSelectedObject(t.pressed.Get());
}

// `last` holds the object that was last sent OnDragOver, which is how each change of target gives
// an OnDragOut to the old one before the new one gets its OnDragOver.
void UICamera::ProcessDrag() {
    MouseOrTouch& t = ToolkitWorld::Of(*this).touch;
    // A dragged object destroyed meanwhile ends the drag: nothing is dragged over or dropped.
    if (!t.dragged.Get()) return;
    t.totalDelta += t.delta;
    if (!t.dragStarted) {
        // Measures the net way from the press, not the path: 8 pixels right and 8 back add up to
        // 0. With the default threshold of 10, a total of (6, 8) has length 10 and starts the
        // drag.
        if (Length(t.totalDelta) < dragThreshold) return;
        t.dragStarted = true;
        Send(t.dragged.Get(), "OnDragStart", [](UIEventReceiver& r) { r.OnDragStart(); });
        SceneObject* dragged = t.dragged.Get();
        t.last = t.current;
        Send(t.last.Get(), "OnDragOver", [&](UIEventReceiver& r) { r.OnDragOver(dragged); });
    }
    // Looked up again, since a handler of the drag start may have destroyed the object.
    SceneObject* dragged = t.dragged.Get();
    if (t.last.Get() != t.current.Get()) {
        Send(t.last.Get(), "OnDragOut", [&](UIEventReceiver& r) { r.OnDragOut(dragged); });
        t.last = t.current;
        Send(t.last.Get(), "OnDragOver", [&](UIEventReceiver& r) { r.OnDragOver(dragged); });
    }
    engine::Vector2 delta = t.delta;
    Send(dragged, "OnDrag", [&](UIEventReceiver& r) { r.OnDrag(delta); });
    // Checked after OnDrag, so a handler that asks for BasedOnDelta there takes effect at once.
    // With the default of 10, a total of (6, 8) keeps the click and (9, 8), about 12, ends it.
    // Moving back afterwards does not restore it.
    if (t.clickNotification == ClickNotification::BasedOnDelta &&
        Length(t.totalDelta) > clickThreshold)
        t.clickNotification = ClickNotification::None;
}

void UICamera::ProcessRelease() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    MouseOrTouch& t = tw.touch;
    SceneObject* dragged = t.dragged.Get();
    bool dragging = t.dragStarted && dragged;
    if (dragging) {
        Send(t.last.Get(), "OnDragOut", [&](UIEventReceiver& r) { r.OnDragOut(dragged); });
        Send(dragged, "OnDragEnd", [](UIEventReceiver& r) { r.OnDragEnd(); });
    }
    SceneObject* pressed = t.pressed.Get();
    Send(pressed, "OnPress", [](UIEventReceiver& r) { r.OnPress(false); });
    SceneObject* current = t.current.Get();
    // Click and drop exclude each other. A dragged object released over itself with clicks still
    // allowed gets OnClick and no OnDrop.
    if (pressed && pressed == current && t.clickNotification != ClickNotification::None) {
        double now = engine::Time::UnscaledTime();
        // Clicks on one object at 1.00 and 1.20 seconds are 0.20 apart, under the 0.25 limit, so
        // the second is also a double click.
        bool twice = tw.lastClicked.Get() == pressed && now - tw.lastClickTime < kDoubleClickTime;
        Send(pressed, "OnClick", [](UIEventReceiver& r) { r.OnClick(); });
        if (twice) {
            Send(pressed, "OnDoubleClick", [](UIEventReceiver& r) { r.OnDoubleClick(); });
            // Forgetting the object makes a third quick click count as a first one, not as another
            // double click.
            tw.lastClicked = {};
        } else {
            tw.lastClicked = engine::Handle<SceneObject>(pressed);
            tw.lastClickTime = now;
        }
    } else if (dragging && current) {
        // Also reached when the object is released over itself after its clicks were ended; it
        // then receives its own drop.
        Send(current, "OnDrop", [&](UIEventReceiver& r) { r.OnDrop(dragged); });
    }
    // Cleared only after the notifications, so handlers can still read the press through
    // currentTouch and IsPressed.
    t.pressStarted = false;
    t.dragStarted = false;
    t.pressed = {};
    t.dragged = {};
    t.last = {};
}

// Besides the press this ends the hover. The selection and the memory of the last click stay as
// they are.
void UICamera::ReleaseQuietly() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    MouseOrTouch& t = tw.touch;
    if (t.pressStarted) {
        SceneObject* dragged = t.dragged.Get();
        if (t.dragStarted) {
            Send(t.last.Get(), "OnDragOut", [&](UIEventReceiver& r) { r.OnDragOut(dragged); });
            Send(dragged, "OnDragEnd", [](UIEventReceiver& r) { r.OnDragEnd(); });
        }
        Send(t.pressed.Get(), "OnPress", [](UIEventReceiver& r) { r.OnPress(false); });
    }
    t.pressStarted = false;
    t.dragStarted = false;
    t.pressed = {};
    t.dragged = {};
    t.last = {};
    if (SceneObject* h = tw.hovered.Get()) {
        // Emptied before the call, so a handler asking for the hovered object gets null.
        tw.hovered = {};
        Send(h, "OnHover", [](UIEventReceiver& r) { r.OnHover(false); });
    }
}

}  // namespace toolkit
