/*
 * Projects a scene object's position onto the UI every frame. Start settles the cameras and hides
 * the children; Update then goes from viewport point to screen pixels to UI world position.
 * mIsVisible carries the last answer between frames, and SetVisible runs only when it changes.
 */
#include "ui/follow/ui_follow_target.h"

#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace shell {

void UIFollowTarget::Awake() {
    mTrans = engine::Handle<engine::Transform>(&GetTransform());
}

void UIFollowTarget::Start() {
    engine::Transform* t = target.Get();
    if (!t) {
        engine::Log::Error("Expected to have 'target' set to a valid transform");
        SetEnabled(false);
        return;
    }
    hadTarget_ = true;
    // A camera set beforehand is kept; only an empty handle is filled, by the target's layer here
    // and by this object's own layer below.
    if (!gameCamera.Get())
        gameCamera =
            engine::Handle<engine::Camera>(engine::Camera::FindCameraForLayer(t->Owner().Layer()));
    if (!uiCamera.Get())
        uiCamera = engine::Handle<toolkit::UICamera>(
            toolkit::UICamera::FindCameraForLayer(Owner().Layer()));
    SetVisible(false);
}

void UIFollowTarget::SetVisible(bool visible) {
    mIsVisible = visible;
    for (engine::Transform* c : GetTransform().Children()) c->Owner().SetActive(visible);
}

void UIFollowTarget::Update() {
    engine::Camera* cam = gameCamera.Get();
    if (!cam) return;
    engine::Transform* t = target.Get();
    if (!t) {
        if (hadTarget_)
            engine::Log::Warning("UIFollowTarget '" + Owner().Name() +
                                 "': its target was destroyed; hiding it and stopping");
        SetVisible(false);
        SetEnabled(false);
        return;
    }
    const engine::Vector3 p = cam->WorldToViewportPoint(t->Position() + targetOffset);
    // An orthographic camera skips the depth test. The viewport's edges count as outside, so x = 0
    // or x = 1 hides the element when disableIfInvisible is set.
    const bool visible = (p.z > 0 || cam->orthographic) &&
                         (!disableIfInvisible || (p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1));
    if (visible != mIsVisible) SetVisible(visible);
    if (toolkit::UICamera* ui = uiCamera.Get(); visible && ui) {
        // Used when there is no running app; a viewport point of (0.5, 0.25) then becomes pixel
        // (960, 270).
        float w = 1920, h = 1080;
        if (engine::App* app = engine::App::Current()) {
            w = static_cast<float>(app->Screen().Width());
            h = static_cast<float>(app->Screen().Height());
        }
        engine::Transform& me = GetTransform();
        me.SetPosition(ui->ScreenToWorldPoint({p.x * w, p.y * h, 0}));
        // Rounded in local space once the world position is set, and downwards below zero too:
        // -3.2 becomes -4.
        const engine::Vector3 local = me.LocalPosition();
        me.SetLocalPosition({std::floor(local.x), std::floor(local.y), 0});
    }
    OnUpdate(visible);
}

}  // namespace shell
