#pragma once
// Keeps a UI element over a 3D object: each frame the target (plus targetOffset) is projected
// through the game camera and the element is placed at the same viewport point of the UI camera
// (on whole units). While the target is off the viewport (or behind a perspective camera) the
// element's children are hidden; the element itself stays on so it keeps following.
//
// Without a target on the first frame it logs "Expected to have 'target' set to a valid
// transform" and switches itself off; a target destroyed later hides the children, with a
// warning, and switches it off too.

#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/transform.h"
#include "engine/vector3.h"
#include "toolkit/ui_camera.h"

namespace shell {

class UIFollowTarget : public engine::Behaviour {
  public:
    engine::Vector3 targetOffset;
    engine::Handle<engine::Transform> target;
    engine::Handle<engine::Camera> gameCamera;
    engine::Handle<toolkit::UICamera> uiCamera;
    bool disableIfInvisible = true;
    engine::Handle<engine::Transform> mTrans;
    bool mIsVisible = false;

    bool isVisible() const { return mIsVisible; }

    void Awake() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIFollowTarget").Base(engine::kClass<engine::Behaviour>);
        d.Field("targetOffset", &UIFollowTarget::targetOffset);
        d.Field("target", &UIFollowTarget::target);
        d.Field("gameCamera", &UIFollowTarget::gameCamera);
        d.Field("uiCamera", &UIFollowTarget::uiCamera);
        d.Field("disableIfInvisible", &UIFollowTarget::disableIfInvisible);
        d.Field("mIsVisible", &UIFollowTarget::mIsVisible, engine::kScriptOnlyReadOnly);
    }

  protected:
    // Called at the end of every frame's step; nothing here, derived components use it.
    virtual void OnUpdate(bool isVisible) {}
    void SetVisible(bool visible);

  private:
    bool hadTarget_ = false;
};

}  // namespace shell
