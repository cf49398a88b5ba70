/*
 * Publishes the tweening library to a Lua state as two enum tables and two classes. A script
 * starts at Tweens, whose functions make a tween, then tunes it through the Tween methods. Those
 * settings hand back a shared pointer to the same tween, so one chain of calls keeps working on
 * one object. The lambdas adapt C++ references, default arguments and static data to what the
 * bridge can bind.
 */
#include "scripting/tween_bindings.h"

#include <functional>
#include <memory>

#include "bridge/bridge.h"
#include "engine/transform.h"
#include "tween/tween.h"
#include "tween/tweens.h"

namespace shell {

using tween::Ease;
using tween::LoopType;
using tween::Tween;
using tween::Tweens;

void RegisterTweenLua(bridge::LuaState& lua) {
    // Scripts see just the names listed here, so a new Ease enumerator stays invisible to them
    // until it gets a line, and renaming an entry breaks scripts that use it.
    bridge::EnumTable<Ease>(lua, "Ease")
        .Value("Unset", Ease::Unset)
        .Value("Linear", Ease::Linear)
        .Value("InQuad", Ease::InQuad)
        .Value("OutQuad", Ease::OutQuad)
        .Value("InOutQuad", Ease::InOutQuad)
        .Value("InCubic", Ease::InCubic)
        .Value("OutCubic", Ease::OutCubic)
        .Value("InOutCubic", Ease::InOutCubic)
        .Value("OutBack", Ease::OutBack)
        .Value("OutBounce", Ease::OutBounce);
    bridge::EnumTable<LoopType>(lua, "LoopType")
        .Value("Restart", LoopType::Restart)
        .Value("Yoyo", LoopType::Yoyo);

    // Settings return the tween itself, so scripts chain them: t:SetEase(...):SetDelay(0.1).
    using Ptr = std::shared_ptr<Tween>;
    // The C++ setters return Tween&, so each wrapper turns that into a shared pointer with
    // shared_from_this. This needs a tween already owned by a shared_ptr; on any other tween the
    // call throws std::bad_weak_ptr.
    bridge::Class<Tween>(lua, "Tween")
        .Method("SetEase", [](Tween& t, Ease e) -> Ptr { return t.SetEase(e).shared_from_this(); })
        .Method("SetDelay",
                [](Tween& t, float s) -> Ptr { return t.SetDelay(s).shared_from_this(); })
        .Method(
            "SetLoops",
            [](Tween& t, int loops, LoopType type) -> Ptr {
                // The type may be left out: t:SetLoops(3) arrives here as loops 3 with
                // LoopType::Restart.
                return t.SetLoops(loops, type).shared_from_this();
            },
            bridge::Defaults(LoopType::Restart))
        .Method(
            "SetIgnoreTimeScale",
            [](Tween& t, bool on) -> Ptr { return t.SetIgnoreTimeScale(on).shared_from_this(); })
        .Method("OnUpdate",
                [](Tween& t, std::function<void()> f) -> Ptr {
                    // The callback came in by value, so moving it on avoids copying what it
                    // captured.
                    return t.OnUpdate(std::move(f)).shared_from_this();
                })
        .Method("OnComplete",
                [](Tween& t, std::function<void()> f) -> Ptr {
                    return t.OnComplete(std::move(f)).shared_from_this();
                })
        .Method("OnKill",
                [](Tween& t, std::function<void()> f) -> Ptr {
                    return t.OnKill(std::move(f)).shared_from_this();
                })
        .Method(
            "Kill", [](Tween& t, bool complete) { t.Kill(complete); }, bridge::Defaults(false))
        .Method("Complete", &Tween::Complete)
        .Method("Pause", &Tween::Pause)
        .Method("Play", &Tween::Play)
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Property("duration", &Tween::Duration)
        .Property("delay", &Tween::Delay)
        .Property("elapsed", &Tween::Elapsed)
        .Property("loops", &Tween::Loops);

    // defaultEase is a static variable, so its getter and setter work on the live value, and a
    // change made by a script also holds for C++ code reading it. activeCount is taken anew from
    // the active list at each read and has no setter.
    bridge::Class<Tweens>(lua, "Tweens")
        .StaticProperty(
            "defaultEase", [] { return Tweens::defaultEase; },
            [](Ease e) { Tweens::defaultEase = e; })
        .Static("To",
                [](std::function<void(float)> setter, float from, float to, float duration) {
                    return Tweens::To(std::move(setter), from, to, duration);
                })
        .Static("Move", [](engine::Transform& t, engine::Vector3 v,
                           float d) { return Tweens::Move(t, v, d); })
        .Static("LocalMove", [](engine::Transform& t, engine::Vector3 v,
                                float d) { return Tweens::LocalMove(t, v, d); })
        .Static("LocalRotate", [](engine::Transform& t, engine::Vector3 euler,
                                  float d) { return Tweens::LocalRotate(t, euler, d); })
        .Static("LocalRotateQuaternion",
                [](engine::Transform& t, engine::Quaternion q, float d) {
                    // The quaternion form has its own script name, apart from LocalRotate, which
                    // takes its rotation as Euler angles in a Vector3.
                    return Tweens::LocalRotateQuaternion(t, q, d);
                })
        .Static("Scale", [](engine::Transform& t, engine::Vector3 v,
                            float d) { return Tweens::Scale(t, v, d); })
        .Static(
            "Kill",
            [](engine::Object* target, bool complete) { return Tweens::Kill(target, complete); },
            bridge::Defaults(false))
        .Static(
            "KillAll", [](bool complete) { return Tweens::KillAll(complete); },
            bridge::Defaults(false))
        .Static("IsTweening", [](engine::Object* target) { return Tweens::IsTweening(target); })
        .StaticProperty("activeCount", [] { return static_cast<int>(Tweens::Active().size()); });
}

}  // namespace shell
