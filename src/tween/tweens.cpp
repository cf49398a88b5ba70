/*
 * Creates tweens, keeps them in the current runtime's TweenList and advances them once per frame.
 * The To overloads build a ValueTween and register it through Add; the transform shortcuts go
 * through OnTransform, which also sets a target and property name. The kill methods only end
 * tweens and leave them in the list, and TweenManager::Update erases the finished ones after its
 * pass. Without a current runtime nothing is registered, and kills and queries find nothing.
 */
#include "tween/tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "tween/tween_manager.h"

namespace tween {

Ease Tweens::defaultEase = Ease::OutQuad;

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// p is not clamped, so an overshooting ease passes the end value: from 0 to 10 with p = 1.1 gives
// 11.
float Mix(float a, float b, float p) {
    return a + (b - a) * p;
}
Vector2 Mix(Vector2 a, Vector2 b, float p) {
    return a + (b - a) * p;
}
Vector3 Mix(Vector3 a, Vector3 b, float p) {
    return a + (b - a) * p;
}
Color Mix(Color a, Color b, float p) {
    return {Mix(a.r, b.r, p), Mix(a.g, b.g, p), Mix(a.b, b.b, p), Mix(a.a, b.a, p)};
}
// Rotations turn along an arc at an even rate, which a plain blend of the components would not
// give.
Quaternion Mix(Quaternion a, Quaternion b, float p) {
    return Tweens::Slerp(a, b, p);
}

// The value type picks the Mix overload, so a new type needs a Mix of its own.
template <class T>
class ValueTween : public Tween {
  public:
    ValueTween(std::function<T()> getter, std::function<void(T)> setter, T from, T to,
               float duration)
        : Tween(duration),
          getter_(std::move(getter)),
          setter_(std::move(setter)),
          from_(from),
          to_(to) {}

  protected:
    void Capture() override {
        // Without a getter the start value given to the constructor stands.
        if (getter_) from_ = getter_();
    }
    void Apply(float p) override {
        if (setter_) setter_(Mix(from_, to_, p));
    }

  private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T from_;
    T to_;
};

TweenList* CurrentList() {
    engine::Runtime* rt = engine::Runtime::Current();
    return rt ? &rt->Lifecycle().Service<TweenList>() : nullptr;
}

template <class T>
std::shared_ptr<Tween> Make(std::function<T()> getter, std::function<void(T)> setter, T from, T to,
                            float duration) {
    return std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), from, to,
                                           duration);
}

}  // namespace

void TweenManager::Update() {
    TweenList& list = Owner().Lifecycle().Service<TweenList>();
    double dt = engine::Time::DeltaTime();
    double unscaled = engine::Time::UnscaledDeltaTime();
    std::int64_t frame = engine::Time::FrameCount();
    // A copy: callbacks make and kill tweens.
    const auto tweens = list.tweens;
    for (const auto& t : tweens) {
        // The copied list still holds tweens that an earlier callback in this pass has ended, so
        // the active test is needed here as well.
        if (!t->IsActive() || t->createdFrame_ >= frame) continue;
        t->Advance(t->IgnoreTimeScale() ? unscaled : dt);
    }
    // Erasing waits until the pass is over and works on the live list, so tweens added by
    // callbacks stay in it.
    std::erase_if(list.tweens, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

std::shared_ptr<Tween> Tweens::Add(std::shared_ptr<Tween> t) {
    TweenList* list = CurrentList();
    if (!list) {
        // The tween is still returned, so callers can chain setters on it without a null check.
        engine::Log::Error("Tween made without a running frame loop; it will not move");
        return t;
    }
    list->tweens.push_back(t);
    // The host object is made with the first tween, and again if the ticker has been destroyed
    // since. Later tweens share it.
    if (!list->ticker.Get()) {
        engine::SceneObject* host = engine::SceneObject::Create("[Tweens]");
        engine::Object::DontDestroyOnLoad(host);
        list->ticker = engine::Handle<TweenManager>(host->AddComponent<TweenManager>());
    }
    return t;
}

void Tweens::KillOthers(const Tween& t) {
    TweenList* list = CurrentList();
    if (!list) return;
    // Kill runs onKill, which may add tweens and so grow the live list; the loop walks a copy.
    const auto tweens = list->tweens;
    for (const auto& other : tweens)
        if (other.get() != &t && other->IsActive() && other->hasTarget_ &&
            other->target_.Get() == t.target_.Get() && other->property_ == t.property_)
            other->Kill(false);
}

std::shared_ptr<Tween> Tweens::To(std::function<void(float)> setter, float from, float to,
                                  float duration) {
    return Add(Make<float>({}, std::move(setter), from, to, duration));
}

std::shared_ptr<Tween> Tweens::To(std::function<float()> getter, std::function<void(float)> setter,
                                  float to, float duration) {
    // The 0 only fills the constructor's start value; Capture replaces it with the getter's result
    // once the delay is over. The getter overloads below pass an empty value for the same reason.
    return Add(Make<float>(std::move(getter), std::move(setter), 0, to, duration));
}

std::shared_ptr<Tween> Tweens::To(std::function<Vector2()> getter,
                                  std::function<void(Vector2)> setter, Vector2 to, float duration) {
    return Add(Make<Vector2>(std::move(getter), std::move(setter), {}, to, duration));
}

std::shared_ptr<Tween> Tweens::To(std::function<Vector3()> getter,
                                  std::function<void(Vector3)> setter, Vector3 to, float duration) {
    return Add(Make<Vector3>(std::move(getter), std::move(setter), {}, to, duration));
}

std::shared_ptr<Tween> Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter,
                                  Color to, float duration) {
    return Add(Make<Color>(std::move(getter), std::move(setter), {}, to, duration));
}

std::shared_ptr<Tween> Tweens::To(std::function<Quaternion()> getter,
                                  std::function<void(Quaternion)> setter, Quaternion to,
                                  float duration) {
    return Add(Make<Quaternion>(std::move(getter), std::move(setter), {}, to, duration));
}

namespace {
// Shortcuts reach the transform through a handle, so a destroyed one is never touched.
template <class T, class Get, class Set>
std::shared_ptr<Tween> OnTransform(engine::Transform& t, const char* property, Get get, Set set,
                                   T to, float duration) {
    engine::Handle<engine::Transform> h(&t);
    auto tw = Tweens::To(std::function<T()>([h, get] { return h.Get() ? get(*h.Get()) : T{}; }),
                         std::function<void(T)>([h, set](T v) {
                             if (engine::Transform* x = h.Get()) set(*x, v);
                         }),
                         to, duration);
    // This ends a running tween of the same property. The new one reads its start value only at
    // its first step, so it carries on from where the old one stopped: a move cut off at x = 4
    // continues from 4.
    tw->SetTarget(&t, property);
    return tw;
}
}  // namespace

// Move and LocalMove register under different property names, so neither replaces the other on the
// same transform.
std::shared_ptr<Tween> Tweens::Move(engine::Transform& t, Vector3 to, float duration) {
    return OnTransform<Vector3>(
        t, "position", [](engine::Transform& x) { return x.Position(); },
        [](engine::Transform& x, Vector3 v) { x.SetPosition(v); }, to, duration);
}

std::shared_ptr<Tween> Tweens::LocalMove(engine::Transform& t, Vector3 to, float duration) {
    return OnTransform<Vector3>(
        t, "localPosition", [](engine::Transform& x) { return x.LocalPosition(); },
        [](engine::Transform& x, Vector3 v) { x.SetLocalPosition(v); }, to, duration);
}

std::shared_ptr<Tween> Tweens::LocalRotate(engine::Transform& t, Vector3 euler, float duration) {
    // The angles become a single rotation, so the turn takes the shorter way: from no rotation,
    // 270 degrees about y runs as 90 degrees the other way. It also shares the "localRotation"
    // property with the quaternion form, so each replaces the other.
    return LocalRotateQuaternion(t, Quaternion::Euler(euler), duration);
}

std::shared_ptr<Tween> Tweens::LocalRotateQuaternion(engine::Transform& t, Quaternion to,
                                                     float duration) {
    return OnTransform<Quaternion>(
        t, "localRotation", [](engine::Transform& x) { return x.LocalRotation(); },
        [](engine::Transform& x, Quaternion q) { x.SetLocalRotation(q); }, to, duration);
}

std::shared_ptr<Tween> Tweens::Scale(engine::Transform& t, Vector3 to, float duration) {
    return OnTransform<Vector3>(
        t, "localScale", [](engine::Transform& x) { return x.LocalScale(); },
        [](engine::Transform& x, Vector3 v) { x.SetLocalScale(v); }, to, duration);
}

int Tweens::Kill(const engine::Object* target, bool complete) {
    TweenList* list = CurrentList();
    // A null target must stop here: the handle of a destroyed target also yields null and would
    // match it.
    if (!list || !target) return 0;
    int n = 0;
    const auto tweens = list->tweens;
    for (const auto& t : tweens) {
        // Tested just before each kill, so a tween ended by an earlier one's callback is not
        // counted.
        if (t->IsActive() && t->hasTarget_ && t->target_.Get() == target) {
            t->Kill(complete);
            ++n;
        }
    }
    return n;
}

int Tweens::KillAll(bool complete) {
    TweenList* list = CurrentList();
    if (!list) return 0;
    int n = 0;
    // Tweens that callbacks create during this loop are not in the copy and survive.
    const auto tweens = list->tweens;
    for (const auto& t : tweens) {
        if (t->IsActive()) {
            t->Kill(complete);
            ++n;
        }
    }
    return n;
}

bool Tweens::IsTweening(const engine::Object* target) {
    TweenList* list = CurrentList();
    if (!list || !target) return false;
    return std::any_of(list->tweens.begin(), list->tweens.end(), [target](const auto& t) {
        // Paused tweens and those still waiting for their delay count too, since both are active.
        return t->IsActive() && t->hasTarget_ && t->target_.Get() == target;
    });
}

std::vector<std::shared_ptr<Tween>> Tweens::Active() {
    std::vector<std::shared_ptr<Tween>> out;
    if (TweenList* list = CurrentList())
        for (const auto& t : list->tweens)
            if (t->IsActive()) out.push_back(t);
    return out;
}

Quaternion Tweens::Slerp(Quaternion a, Quaternion b, float t) {
    float dot = Quaternion::Dot(a, b);
    if (dot < 0) {
        // A quaternion and its negative are the same rotation; flipping one when the dot product
        // is negative picks the shorter arc.
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    // Below an angle of about 1.8 degrees between the quaternions, the division by sin(theta)
    // loses precision and fails at zero, so a normalised straight blend is used.
    if (dot > 0.9995f) {
        Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
        return q.Normalized();
    }
    double theta = std::acos(std::min(1.0f, dot));
    double s = std::sin(theta);
    // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1. Halfway with theta at 60 degrees,
    // both are sin 30 / sin 60, about 0.577, which keeps the result at unit length.
    float wa = static_cast<float>(std::sin((1 - t) * theta) / s);
    float wb = static_cast<float>(std::sin(t * theta) / s);
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                      a.w * wa + b.w * wb}
        .Normalized();
}

}  // namespace tween
