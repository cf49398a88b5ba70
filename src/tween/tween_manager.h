#pragma once
// The component of the "[Tweens]" object: ticks the world's tweens in its Update.

#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "tween/tween.h"

namespace tween {

class TweenManager : public engine::Behaviour {
  public:
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("TweenManager").Base(engine::kClass<engine::Behaviour>);
    }
};

// The world's tweens (a world service), and the object that ticks them.
struct TweenList {
    std::vector<std::shared_ptr<Tween>> tweens;
    engine::Handle<TweenManager> ticker;
};

}  // namespace tween
