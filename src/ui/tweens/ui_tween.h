#pragma once
// Tweens one float from a start to an end value and hands every value to a function: a new To
// replaces the running tween (killed, not completed), and the tween goes with the component.

#include <functional>
#include <memory>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "tween/tween.h"

namespace shell {

class UITween : public engine::Behaviour {
  public:
    std::shared_ptr<tween::Tween> tween;

    // The new tween, or none without a setter.
    std::shared_ptr<tween::Tween> To(std::function<void(float)> setter, float startValue,
                                     float endValue, float duration);
    // Stops the running tween without completing it.
    void Kill();

    void OnDestroy() override { Kill(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("UITween").Base(engine::kClass<engine::Behaviour>);
        d.Field("tween", &UITween::tween, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
