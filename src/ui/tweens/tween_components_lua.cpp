/*
 * Binds the methods of these classes for scripts and lists the classes for the class table. AddTo
 * pairs each class with the function that binds its methods, and Register hands that same AddTo
 * on, so one list serves both uses. A new class is added in AddTo alone.
 */
#include <optional>

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/ui/ui_components.h"
#include "toolkit/toolkit_components.h"
#include "ui/tweens/move_x.h"
#include "ui/tweens/rotate.h"
#include "ui/tweens/sh_tween.h"
#include "ui/tweens/tween_components.h"
#include "ui/tweens/ui_interval.h"
#include "ui/tweens/ui_limit_label.h"
#include "ui/tweens/ui_movie.h"
#include "ui/tweens/ui_tween.h"

namespace shell {
namespace {

using Action = std::optional<std::function<void()>>;

// Scripts may leave out the trailing arguments. C++ default arguments are lost through a binding,
// so the lambdas fill them in, and 0.05 here must match the default in the SHTween declaration.
void BindSHTweenMembers(bridge::Class<SHTween>& c) {
    c.Static("ScrollNumberTo",
             [](engine::SceneObject* go, int number, float time, std::optional<float> interval,
                Action action, std::optional<float> delay) {
                 // A missing action becomes an empty function, which makes each step skip both the
                 // call and the delay.
                 return SHTween::ScrollNumberTo(go, number, time, interval.value_or(0.05f),
                                                action.value_or(nullptr), delay.value_or(0));
             })
        .Method("SetScrollNumber",
                [](SHTween& t, engine::SceneObject* go, int number, float time,
                   std::optional<float> interval, Action action, std::optional<float> delay) {
                    t.SetScrollNumber(go, number, time, interval.value_or(0.05f),
                                      action.value_or(nullptr), delay.value_or(0));
                });
}

void BindUITweenMembers(bridge::Class<UITween>& c) {
    c.Method("To", &UITween::To).Method("Kill", &UITween::Kill);
}

void BindUIIntervalMembers(bridge::Class<UIInterval>& c) {
    c.Method("Interval", &UIInterval::Interval).Method("Kill", &UIInterval::Kill);
}

// FrameCount is bound as a property, so scripts read it as a value instead of calling it.
void BindUIMovieMembers(bridge::Class<UIMovie>& c) {
    c.Method("Play", &UIMovie::Play)
        .Method("PlayReverse", &UIMovie::PlayReverse)
        .Method("Pause", &UIMovie::Pause)
        .Method("Resume", &UIMovie::Resume)
        .Method("Stop", &UIMovie::Stop)
        .Method("Rewind", &UIMovie::Rewind)
        .Property("FrameCount", &UIMovie::FrameCount);
}

void BindUILimitLabelMembers(bridge::Class<UILimitLabel>& c) {
    c.Method("limit", &UILimitLabel::limit);
}

}  // namespace

// Rotate and MoveX pass no binding function, since they declare no methods for scripts to call
// beyond the engine's callbacks.
void TweenComponents::AddTo(ClassTable& t) {
    t.Component<SHTween>(&BindSHTweenMembers)
        .Component<UITween>(&BindUITweenMembers)
        .Component<UIInterval>(&BindUIIntervalMembers)
        .Component<UIMovie>(&BindUIMovieMembers)
        .Component<UILimitLabel>(&BindUILimitLabelMembers)
        .Component<Rotate>()
        .Component<MoveX>();
}

// The tween classes build on both sets registered first: UIMovie holds an engine Image, SHTween
// holds a toolkit label and UILimitLabel derives from one.
void TweenComponents::Register() {
    engine::UIComponents::Register();
    toolkit::ToolkitComponents::Register();
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
