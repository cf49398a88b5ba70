#pragma once
// Moves a panel's object to `target` (local position) on the spring of toolkit_math.h while
// shifting its clip offset the other way, so the content scrolls and the clip region stays on
// the screen. Once within half a unit it snaps onto the target, calls onFinished once and
// switches itself off. Runs on the unscaled clock (UI motion ignores the game's time scale).

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector3.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

class SpringPanel : public engine::Behaviour {
  public:
    // Within this distance the spring snaps onto its target.
    static constexpr float kSnapDistance = 0.5f;

    engine::Vector3 target;
    float strength = 10;
    std::function<void()> onFinished;

    // Starts (or retargets) the spring of the panel's object.
    static SpringPanel* Begin(engine::SceneObject& go, engine::Vector3 pos, float strength);

    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SpringPanel").Base(engine::kClass<engine::Behaviour>);
        d.Field("target", &SpringPanel::target);
        d.Field("strength", &SpringPanel::strength);
        d.Field("onFinished", &SpringPanel::onFinished, engine::kScriptOnly);
    }

  private:
    // One step of dt seconds.
    void Advance(float dt);
};

}  // namespace toolkit
