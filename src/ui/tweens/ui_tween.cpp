/*
 * Wraps the caller's function in a guard and keeps the resulting tween, so that a later To, Kill
 * or the component's end can stop it.
 */
#include "ui/tweens/ui_tween.h"

#include <exception>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "tween/tweens.h"

namespace shell {

std::shared_ptr<tween::Tween> UITween::To(std::function<void(float)> setter, float startValue,
                                          float endValue, float duration) {
    // An empty setter returns before Kill, so the running tween goes on.
    if (!setter) return nullptr;
    Kill();
    engine::Handle<engine::SceneObject> owner(&Owner());
    // A setter that raises is logged and the tween stops, so it does not raise every frame.
    auto guarded = [setter = std::move(setter), owner, this](float v) {
        try {
            setter(v);
        } catch (const std::exception& e) {
            engine::Log::Error("UITween '" + (owner.Get() ? owner.Get()->Name() : std::string()) +
                               "': the setter failed: " + e.what());
            // The owner is checked before the tween member is read, because that member lives in
            // the component.
            if (owner.Get() && tween) tween->Kill();
        }
    };
    tween = tween::Tweens::To(std::move(guarded), startValue, endValue, duration);
    return tween;
}

void UITween::Kill() {
    if (tween) tween->Kill();
    // Drops only this reference; a caller that kept the tween returned by To still holds it.
    tween.reset();
}

}  // namespace shell
