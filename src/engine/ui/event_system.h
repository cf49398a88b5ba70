#pragma once
// The engine UI's event system: each frame it reads the pointer, asks every raycaster what lies
// under it, and sends the events of event_data.h to the objects hit, in this order within a
// frame:
//   1. a press: PointerDown (the selection is dropped first when the press lands elsewhere),
//      InitializePotentialDrag;
//      a release: PointerUp, then PointerClick (released over the pressed object, no drag) or
//      Drop (a drag ended over a drop handler), then EndDrag; exits and enters if the object
//      under the pointer changed meanwhile;
//   2. PointerExit / PointerEnter as the object under the pointer changes;
//   3. while pressed and moving: BeginDrag once the pointer moved pixelDragThreshold pixels
//      from the press (PointerUp goes to a pressed object that is not the drag handler, and no
//      click follows), then Drag;
//   4. Scroll.
// Switched off (enabled = false), it sends nothing; a press or drag under way ends quietly for
// the pressed object (PointerUp) and the dragged one (EndDrag) so no widget stays held, and
// the pointer leaves every entered object. Objects destroyed meanwhile simply drop out.
//
// current() is the most recently enabled system of the running world. Input comes from the
// App's pointer unless SetInput names another (tests).

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/ui/event_data.h"

namespace engine {

class Input;

class EventSystem : public Behaviour {
  public:
    // Seconds within which a second click on the same object counts as a double click.
    static constexpr double kDoubleClickTime = 0.3;

    static EventSystem* current();
    // True while the running world has event systems and every one of them is switched off
    // (the hierarchy inspector's way of keeping touches from the screens; the toolkit's UI
    // camera follows it).
    static bool InputSuspended();

    // Pixels the pointer must move from its press before a drag begins.
    int pixelDragThreshold = 10;
    // Selected when the system is first enabled.
    Handle<SceneObject> firstSelectedGameObject;

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    // Deselect goes to the old selection, Select to the new one.
    void SetSelectedGameObject(SceneObject* go);
    bool alreadySelecting() const { return selecting_; }

    // Every raycaster's hits under data.position, front to back.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
    // Whether the pointer is over an object some raycaster hits.
    bool IsPointerOverGameObject() const;
    // The pointer's state as of this frame's processing.
    const PointerEventData& pointerEventData() const { return pointer_; }

    void SetInput(Input* input) { input_ = input; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("EventSystem").Base(kClass<Behaviour>);
        d.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
        d.Field("firstSelectedGameObject", &EventSystem::firstSelectedGameObject);
    }

  private:
    Input* InputSource() const;
    void Process();
    void ProcessPress(SceneObject* over);
    void ProcessRelease(SceneObject* over);
    void ProcessDrag();
    // Sends exits to what the pointer left and enters to what it came over.
    void HandleEnterExit(SceneObject* newEnter);
    // Ends a press and drag under way without clicks or drops, and leaves every entered object.
    void ReleaseQuietly();
    void DeselectIfSelectionChanged(SceneObject* over);

    Input* input_ = nullptr;
    PointerEventData pointer_;
    Handle<SceneObject> selected_;
    bool pressed_ = false;
    bool selecting_ = false;
};

}  // namespace engine
