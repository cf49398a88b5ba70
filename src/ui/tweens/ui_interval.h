#pragma once
// Calls a script function every `interval` seconds, `repeat` times as the timer manager counts
// them, through the timer manager; a new Interval replaces the scheduled one, and the function is
// unscheduled with the component.

#include <cstdint>

#include "bridge/lua_function.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UIInterval : public engine::Behaviour {
  public:
    bridge::LuaFunction handle;

    // The scheduled function, or none without one (or without a timer manager).
    bridge::LuaFunction Interval(float interval, bridge::LuaFunction setter, std::int64_t repeat);
    void Kill();

    void OnDestroy() override { Kill(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("UIInterval").Base(engine::kClass<engine::Behaviour>);
        d.Field("handle", &UIInterval::handle, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
