/*
 * Runs the count as two kinds of routine. Count reads the label once, works out the step and
 * starts one Show per step; Show calls the action, waits and writes the label. Because each Show
 * runs on its own, the delay does not stretch the rhythm of the steps. The Show that writes the
 * target also removes the component.
 */
#include "ui/tweens/sh_tween.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace shell {

namespace {

// Accepts surrounding blanks and a leading plus, which from_chars itself refuses; the rest must be
// one whole int in range. " +42 " gives 42, while "4x" and "" give false.
bool ParseInt(std::string_view s, int& out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

SHTween* SHTween::ScrollNumberTo(engine::SceneObject* go, int number, float time, float interval,
                                 std::function<void()> action, float delay) {
    if (!go || !go->ActiveInHierarchy()) return nullptr;
    auto* tween = go->AddComponent<SHTween>();
    tween->SetScrollNumber(go, number, time, interval, std::move(action), delay);
    return tween;
}

void SHTween::SetScrollNumber(engine::SceneObject* go, int number_, float time_, float interval_,
                              std::function<void()> action_, float delay_) {
    number = number_;
    time = time_;
    interval = interval_;
    action = std::move(action_);
    delay = delay_;
    text = engine::Handle<toolkit::UILabel>(go ? go->GetComponent<toolkit::UILabel>() : nullptr);
    if (text.Get()) StartRoutine(Count());
}

void SHTween::CallAction() {
    // The copy keeps the function alive while it runs, even if it replaces the action field.
    if (!action) return;
    auto f = action;
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log::Error("SHTween '" + Owner().Name() + "': action failed: " + e.what());
    }
}

engine::Routine SHTween::Count() {
    int start = 0;
    if (toolkit::UILabel* label = text.Get(); label && !ParseInt(label->text, start)) {
        engine::Log::Error("String could not be parsed.");
        // A text such as "4x" has already left 4 in start, because from_chars stores what it read
        // before the end check fails.
        start = 0;
        engine::Object::Destroy(this);
    }
    // A count without a positive time and interval would divide by zero: it jumps to its
    // target in one step.
    const bool timed = time > 0 && interval > 0;
    if (!timed)
        engine::Log::Warning("SHTween '" + Owner().Name() +
                             "': time and interval must be above 0; showing " +
                             std::to_string(number) + " at once");
    // From 0 to 100 with time 1 and interval 0.05 there are 20 steps of 5.
    const float delta = timed ? static_cast<float>(number - start) / (time / interval)
                              : static_cast<float>(number - start);
    float c = static_cast<float>(start);
    for (;;) {
        c += delta;
        // Only the shown value is rounded; c keeps its fraction, so rounding errors do not add up.
        // With a delta of 2.5 the label shows 2, 5, 8, 10.
        int shown = static_cast<int>(std::nearbyint(c));
        // The last step may overshoot when time is no multiple of interval: 0 to 10 in steps of 4
        // gives 4, 8, then 12 cut to 10. Landing exactly on number is what ends the loop.
        if ((delta >= 0 && shown > number) || (delta < 0 && shown < number)) shown = number;
        StartRoutine(Show(shown));
        if (shown == number) co_return;
        co_await engine::Seconds{interval};
    }
}

engine::Routine SHTween::Show(int value) {
    // Without an action the delay is not waited for either, and the value is written at once.
    if (action) {
        CallAction();
        co_await engine::Seconds{delay};
    }
    // The label is looked up again because it may have gone during the wait.
    if (toolkit::UILabel* label = text.Get()) label->SetText(std::to_string(value));
    if (value == number) engine::Object::Destroy(this);
}

}  // namespace shell
