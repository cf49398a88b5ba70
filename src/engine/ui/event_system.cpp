/*
 * Turns one mouse pointer's position, button and scroll into calls on scene objects, once per
 * frame. Process raycasts, sorts the hits front to back, and passes the front object to the press,
 * release, enter/exit, drag and scroll steps in that order. These steps share pointer_ and
 * pressed_: a press stores the targets that later drag and release steps use, and the release
 * clears them. The selection lives apart in selected_ and changes through SetSelectedGameObject.
 * Disabling a system also ends whatever it holds, through ReleaseQuietly.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/base_raycaster.h"
#include "engine/ui/event_camera.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/live_list.h"

namespace engine {

void ExecuteEvents::Report(std::exception_ptr error, const Component& c) {
    std::string where = std::string(c.TypeName()) + " event on '" + c.Name() + "'";
    if (Runtime* rt = Runtime::Current())
        rt->ReportException(error, where);
    else
        Log::Error("exception in " + where);
}

// A default RaycastResult names no module, so this is also null when nothing is under the pointer.
EventCamera* PointerEventData::enterEventCamera() const {
    BaseRaycaster* m = pointerCurrentRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

EventCamera* PointerEventData::pressEventCamera() const {
    BaseRaycaster* m = pointerPressRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

void BaseRaycaster::OnEnable() {
    LiveList<BaseRaycaster>::Of(*this).Add(this);
}

void BaseRaycaster::OnDisable() {
    LiveList<BaseRaycaster>::Of(*this).Remove(this);
}

std::vector<BaseRaycaster*> BaseRaycaster::All() {
    return LiveList<BaseRaycaster>::Current();
}

namespace {

// Front to back: the higher drawing band, the later camera, the higher sorting order, the later
// drawing unit, the nearer depth, the shorter distance, then the raycaster's own order.
bool InFront(const RaycastResult& a, const RaycastResult& b) {
    BaseRaycaster* ma = a.module.Get();
    BaseRaycaster* mb = b.module.Get();
    // Priority and camera belong to the raycaster, so they are compared only between hits of
    // different ones.
    if (ma != mb && ma && mb) {
        if (ma->sortOrderPriority() != mb->sortOrderPriority())
            return ma->sortOrderPriority() > mb->sortOrderPriority();
        EventCamera* ca = ma->eventCamera();
        EventCamera* cb = mb->eventCamera();
        // Needs a camera on both sides; a hit without one is ranked against the others by the keys
        // below.
        if (ca && cb && ca != cb && ca->Depth() != cb->Depth()) return ca->Depth() > cb->Depth();
    }
    // Each key counts only when all before it tie: sorting order 2 with depth 1 is in front of
    // sorting order 1 with depth 9.
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.renderOrder != b.renderOrder) return a.renderOrder > b.renderOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

// Walks up from a and, at each step, the whole chain of b, so the first match is the deepest
// shared object, possibly a or b itself. Null when either is null or they share no ancestor.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}

}  // namespace

namespace {
// Every event system that woke up, enabled or not.
struct AllEventSystems {
    std::vector<EventSystem*> items;
};
}  // namespace

bool EventSystem::InputSuspended() {
    Runtime* rt = Runtime::Current();
    if (!rt) return false;
    const auto& all = rt->Lifecycle().Service<AllEventSystems>().items;
    bool any = false;
    for (EventSystem* e : all) {
        // Systems on inactive objects count neither way; if all are like that, or there are none,
        // input is not suspended.
        if (!e->Owner().ActiveInHierarchy()) continue;
        if (e->IsActiveAndEnabled()) return false;
        any = true;
    }
    return any;
}

void EventSystem::Awake() {
    // Registered on waking rather than on enabling, so InputSuspended can still see a system that
    // is switched off. The list holds raw pointers, which is why OnDestroy must take this one out.
    Owner().Lifecycle().Service<AllEventSystems>().items.push_back(this);
}

void EventSystem::OnDestroy() {
    std::erase(Owner().Lifecycle().Service<AllEventSystems>().items, this);
}

EventSystem* EventSystem::current() {
    const auto& all = LiveList<EventSystem>::Current();
    return all.empty() ? nullptr : all.back();
}

void EventSystem::OnEnable() {
    LiveList<EventSystem>::Of(*this).Add(this);
}

void EventSystem::OnDisable() {
    // Leaves the live list before the release, so handlers called by ReleaseQuietly no longer find
    // this system through current().
    LiveList<EventSystem>::Of(*this).Remove(this);
    ReleaseQuietly();
}

void EventSystem::Start() {
    if (SceneObject* first = firstSelectedGameObject.Get()) SetSelectedGameObject(first);
}

void EventSystem::Update() {
    Process();
}

Input* EventSystem::InputSource() const {
    if (input_) return input_;
    App* app = App::Current();
    return app ? &app->Input() : nullptr;
}

void EventSystem::SetSelectedGameObject(SceneObject* go) {
    // Refuses calls made from inside OnDeselect or OnSelect, which would otherwise change
    // selected_ halfway through the switch.
    if (selecting_) {
        Log::Error("EventSystem: SetSelectedGameObject while a selection is being made");
        return;
    }
    if (go == selected_.Get()) return;
    selecting_ = true;
    BaseEventData data;
    // OnDeselect runs while selected_ and the event data still name the old object; OnSelect sees
    // the new one in both. With a null go, only the deselect half reaches anything.
    data.selectedObject = selected_;
    ExecuteEvents::Execute<DeselectHandler>(selected_.Get(),
                                            [&](DeselectHandler& h) { h.OnDeselect(data); });
    selected_ = Handle<SceneObject>(go);
    data.selectedObject = selected_;
    ExecuteEvents::Execute<SelectHandler>(go, [&](SelectHandler& h) { h.OnSelect(data); });
    selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& data,
                             std::vector<RaycastResult>& results) const {
    results.clear();
    // A copy: a raycaster may be disabled by what it calls.
    const std::vector<BaseRaycaster*> raycasters = BaseRaycaster::All();
    for (BaseRaycaster* r : raycasters)
        if (r->IsAlive() && r->IsActiveAndEnabled()) r->Raycast(data, results);
    // Stable, so hits that tie on every key stay in the order the raycasters added them.
    std::stable_sort(results.begin(), results.end(), InFront);
}

bool EventSystem::IsPointerOverGameObject() const {
    return pointer_.pointerEnter.Get() != nullptr;
}

void EventSystem::Process() {
    Input* in = InputSource();
    // Without a mouse the whole frame is skipped and pointer_ keeps its state, including a press
    // under way.
    if (!in || !in->MousePresent()) return;
    PointerEventData& p = pointer_;
    Vector2 pos = in->MousePosition();
    // Must come before position is overwritten: going from (100, 50) to (103, 46) gives a delta of
    // (3, -4).
    p.delta = pos - p.position;
    p.position = pos;
    p.scrollDelta = in->MouseScrollDelta();
    p.used = false;

    std::vector<RaycastResult> hits;
    RaycastAll(p, hits);
    // With no hits the old result is replaced by an empty one, so over becomes null and the steps
    // below treat the pointer as having left everything.
    p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    p.hovered.clear();
    for (const RaycastResult& r : hits)
        if (r.IsValid()) p.hovered.push_back(r.gameObject);
    SceneObject* over = p.pointerCurrentRaycast.GameObject();

    // A handler may switch the system off; what follows then does not happen.
    if (in->GetMouseButtonDown() && !pressed_) ProcessPress(over);
    if (!IsActiveAndEnabled()) return;
    // Tested after the press, so a button that went down and up within one frame gets both steps.
    if (in->GetMouseButtonUp() && pressed_) ProcessRelease(over);
    if (!IsActiveAndEnabled()) return;
    HandleEnterExit(over);
    if (!IsActiveAndEnabled()) return;
    ProcessDrag();
    if (!IsActiveAndEnabled()) return;
    if (p.IsScrolling()) {
        SceneObject* target = ExecuteEvents::GetEventHandler<ScrollHandler>(over);
        ExecuteEvents::Execute<ScrollHandler>(target, [&](ScrollHandler& h) { h.OnScroll(p); });
    }
}

namespace {
void SetPointerPress(PointerEventData& p, SceneObject* go) {
    // Moves the outgoing target to lastPress. The release passes null, which leaves the released
    // object in lastPress for the next press to compare with.
    if (p.pointerPress.Get() == go) return;
    p.lastPress = p.pointerPress;
    p.pointerPress = Handle<SceneObject>(go);
}
}  // namespace

void EventSystem::ProcessPress(SceneObject* over) {
    PointerEventData& p = pointer_;
    pressed_ = true;
    p.eligibleForClick = true;
    // Makes ProcessDrag see no movement later in this same frame, so a drag cannot begin in the
    // frame of its press.
    p.delta = {};
    p.dragging = false;
    p.useDragThreshold = true;
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;

    // Done before PointerDown, so a selection made by a PointerDown handler is not dropped again.
    DeselectIfSelectionChanged(over);

    SceneObject* pressed = ExecuteEvents::ExecuteHierarchy<PointerDownHandler>(
        over, [&](PointerDownHandler& h) { h.OnPointerDown(p); });
    // An object that takes only clicks still becomes the pressed object, which the release needs
    // to match it.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<PointerClickHandler>(over);

    double now = Time::UnscaledTime();
    // Must run before SetPointerPress replaces lastPress. Presses on one object at 1.0, 1.2 and
    // 1.6 seconds count 1, 2 and 1, as the last gap of 0.4 exceeds the limit.
    if (pressed && pressed == p.lastPress.Get() && now - p.clickTime < kDoubleClickTime)
        ++p.clickCount;
    else
        p.clickCount = 1;
    p.clickTime = now;

    SetPointerPress(p, pressed);
    p.rawPointerPress = Handle<SceneObject>(over);
    p.pointerDrag = Handle<SceneObject>(ExecuteEvents::GetEventHandler<DragHandler>(over));
    // Sent after useDragThreshold was reset, so a handler that clears it does so for this press
    // only.
    ExecuteEvents::Execute<InitializePotentialDragHandler>(
        p.pointerDrag.Get(),
        [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::ProcessRelease(SceneObject* over) {
    PointerEventData& p = pointer_;
    pressed_ = false;
    ExecuteEvents::Execute<PointerUpHandler>(p.pointerPress.Get(),
                                             [&](PointerUpHandler& h) { h.OnPointerUp(p); });
    // Searched upwards from the object under the pointer, so a release over a child of the pressed
    // object can still be a click.
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<PointerClickHandler>(over);
    SceneObject* pressed = p.pointerPress.Get();
    // Kept in a local because the Drop and EndDrag decisions both depend on it, with handlers
    // running between them.
    bool dragging = p.dragging && p.pointerDrag.Get();
    if (pressed && pressed == clickHandler && p.eligibleForClick) {
        ExecuteEvents::Execute<PointerClickHandler>(
            pressed, [&](PointerClickHandler& h) { h.OnPointerClick(p); });
    } else if (dragging) {
        ExecuteEvents::ExecuteHierarchy<DropHandler>(over, [&](DropHandler& h) { h.OnDrop(p); });
    }
    p.eligibleForClick = false;
    SetPointerPress(p, nullptr);
    p.rawPointerPress = {};
    // OnEndDrag finds pointerPress already null, while pointerDrag and dragging are cleared only
    // after it.
    if (dragging)
        ExecuteEvents::Execute<EndDragHandler>(p.pointerDrag.Get(),
                                               [&](EndDragHandler& h) { h.OnEndDrag(p); });
    p.dragging = false;
    p.pointerDrag = {};
    // Exits everything and enters afresh, so parents shared by the old and new object get both
    // events here, unlike in an ordinary move.
    if (over != p.pointerEnter.Get()) {
        HandleEnterExit(nullptr);
        HandleEnterExit(over);
    }
}

void EventSystem::ProcessDrag() {
    PointerEventData& p = pointer_;
    if (!pressed_ || !p.IsPointerMoving() || !p.pointerDrag.Get()) return;
    if (!p.dragging) {
        Vector2 moved = p.pressPosition - p.position;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squares, which spares the root. With a threshold of 10, a move of (6, 7) gives
        // 85 and waits, while (6, 8) gives 100 and begins the drag.
        if (p.useDragThreshold && moved.x * moved.x + moved.y * moved.y < threshold * threshold)
            return;
        ExecuteEvents::Execute<BeginDragHandler>(p.pointerDrag.Get(),
                                                 [&](BeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    // A drag handler other than the pressed object takes over: the press ends without a click.
    if (p.pointerPress.Get() != p.pointerDrag.Get()) {
        ExecuteEvents::Execute<PointerUpHandler>(p.pointerPress.Get(),
                                                 [&](PointerUpHandler& h) { h.OnPointerUp(p); });
        // With the press gone, later frames of the drag find a null pointerPress and send no
        // second PointerUp.
        p.eligibleForClick = false;
        SetPointerPress(p, nullptr);
        p.rawPointerPress = {};
    }
    ExecuteEvents::Execute<DragHandler>(p.pointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(p); });
}

void EventSystem::HandleEnterExit(SceneObject* newEnter) {
    PointerEventData& p = pointer_;
    SceneObject* oldEnter = p.pointerEnter.Get();
    // Also taken when the old object was destroyed: its handle gives null, and the parents still
    // on the list get their exits before the new enters.
    if (!newEnter || !oldEnter) {
        // Copied and cleared before the calls, so a handler that disables the system does not
        // cause a second round of exits.
        const auto entered = p.entered_;
        p.entered_.clear();
        p.pointerEnter = {};
        for (const auto& h : entered)
            ExecuteEvents::Execute<PointerExitHandler>(
                h.Get(), [&](PointerExitHandler& x) { x.OnPointerExit(p); });
        if (!newEnter) return;
        oldEnter = nullptr;
    }
    if (oldEnter == newEnter) return;
    // Moving between two children of one panel exits the first and enters the second; the panel
    // and everything above it hear nothing.
    SceneObject* common = CommonRoot(oldEnter, newEnter);
    for (SceneObject* o = oldEnter; o && o != common; o = o->Parent()) {
        // Removed before its exit is sent, so a nested release does not send it again.
        std::erase_if(p.entered_, [o](const Handle<SceneObject>& h) { return h.Get() == o; });
        ExecuteEvents::Execute<PointerExitHandler>(
            o, [&](PointerExitHandler& x) { x.OnPointerExit(p); });
    }
    p.pointerEnter = Handle<SceneObject>(newEnter);
    for (SceneObject* o = newEnter; o && o != common; o = o->Parent()) {
        ExecuteEvents::Execute<PointerEnterHandler>(
            o, [&](PointerEnterHandler& x) { x.OnPointerEnter(p); });
        p.entered_.emplace_back(o);
    }
}

void EventSystem::ReleaseQuietly() {
    PointerEventData& p = pointer_;
    if (pressed_) {
        pressed_ = false;
        ExecuteEvents::Execute<PointerUpHandler>(p.pointerPress.Get(),
                                                 [&](PointerUpHandler& h) { h.OnPointerUp(p); });
        if (p.dragging)
            ExecuteEvents::Execute<EndDragHandler>(p.pointerDrag.Get(),
                                                   [&](EndDragHandler& h) { h.OnEndDrag(p); });
    }
    p.eligibleForClick = false;
    p.dragging = false;
    SetPointerPress(p, nullptr);
    p.rawPointerPress = {};
    p.pointerDrag = {};
    HandleEnterExit(nullptr);
    // When a selection handler switched the system off, SetSelectedGameObject would only log an
    // error, so the selection is left to the call under way.
    if (!selecting_) SetSelectedGameObject(nullptr);
}

void EventSystem::DeselectIfSelectionChanged(SceneObject* over) {
    // Only ever clears the selection. A press on a child of the selected object keeps it; one over
    // nothing selectable yields null and drops it.
    SceneObject* selectable = ExecuteEvents::GetEventHandler<SelectHandler>(over);
    if (selectable != selected_.Get()) SetSelectedGameObject(nullptr);
}

}  // namespace engine
