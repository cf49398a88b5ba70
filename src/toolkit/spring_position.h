#pragma once
// Moves its object's local position to `target` on the spring of toolkit_math.h, then calls
// onFinished once and switches itself off (snapping onto the target once within half a unit).

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector3.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

class SpringPosition : public engine::Behaviour {
  public:
    engine::Vector3 target;
    float strength = 10;
    bool ignoreTimeScale = true;
    std::function<void()> onFinished;

    // Starts (or retargets) the object's spring.
    static SpringPosition* Begin(engine::SceneObject& go, engine::Vector3 pos, float strength);

    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SpringPosition").Base(engine::kClass<engine::Behaviour>);
        d.Field("target", &SpringPosition::target);
        d.Field("strength", &SpringPosition::strength);
        d.Field("ignoreTimeScale", &SpringPosition::ignoreTimeScale);
        d.Field("onFinished", &SpringPosition::onFinished, engine::kScriptOnly);
    }
};

}  // namespace toolkit
