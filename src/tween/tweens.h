#pragma once
// Making and managing tweens (see tween.h for their timing). Every tween lives in the running
// world's tween list until it completes or is killed; the list is ticked by the "[Tweens]"
// object, made on first use.

#include <functional>
#include <memory>
#include <vector>

#include "engine/color.h"
#include "engine/quaternion.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "tween/tween.h"

namespace engine {
class Transform;
}

namespace tween {

class Tweens {
  public:
    // The ease of tweens made without one (the start-up makes it Linear).
    static Ease defaultEase;

    // From `from` to `to`, handing every value to the setter.
    static std::shared_ptr<Tween> To(std::function<void(float)> setter, float from, float to,
                                     float duration);
    // From the getter's value when the tween starts to `to`.
    static std::shared_ptr<Tween> To(std::function<float()> getter,
                                     std::function<void(float)> setter, float to, float duration);
    static std::shared_ptr<Tween> To(std::function<engine::Vector2()> getter,
                                     std::function<void(engine::Vector2)> setter,
                                     engine::Vector2 to, float duration);
    static std::shared_ptr<Tween> To(std::function<engine::Vector3()> getter,
                                     std::function<void(engine::Vector3)> setter,
                                     engine::Vector3 to, float duration);
    static std::shared_ptr<Tween> To(std::function<engine::Color()> getter,
                                     std::function<void(engine::Color)> setter, engine::Color to,
                                     float duration);
    // Rotations turn along the shorter arc.
    static std::shared_ptr<Tween> To(std::function<engine::Quaternion()> getter,
                                     std::function<void(engine::Quaternion)> setter,
                                     engine::Quaternion to, float duration);

    // Transform shortcuts; each is the transform's one tween of its property.
    static std::shared_ptr<Tween> Move(engine::Transform& t, engine::Vector3 to, float duration);
    static std::shared_ptr<Tween> LocalMove(engine::Transform& t, engine::Vector3 to,
                                            float duration);
    static std::shared_ptr<Tween> LocalRotate(engine::Transform& t, engine::Vector3 euler,
                                              float duration);
    static std::shared_ptr<Tween> LocalRotateQuaternion(engine::Transform& t, engine::Quaternion to,
                                                        float duration);
    static std::shared_ptr<Tween> Scale(engine::Transform& t, engine::Vector3 to, float duration);

    // Kills the tweens of a target (all of them with a null target: none); returns how many.
    static int Kill(const engine::Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const engine::Object* target);
    // Live tweens of the running world.
    static std::vector<std::shared_ptr<Tween>> Active();

    // Shortest-arc interpolation; t outside 0..1 carries on along the same arc.
    static engine::Quaternion Slerp(engine::Quaternion a, engine::Quaternion b, float t);

  private:
    friend class Tween;
    static std::shared_ptr<Tween> Add(std::shared_ptr<Tween> t);
    static void KillOthers(const Tween& t);
};

}  // namespace tween
