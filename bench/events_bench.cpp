// Events and timers: dispatch to one shell handler, dispatch through "EVTM.dispatch" to a Lua
// handler, and a frame with 10 000 script timers of which 1% fire. Goals: at most 30 ns, 1 us
// and 200 us.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/timer_manager.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace {

engine::RuntimeOptions Options() {
    engine::RuntimeOptions o;
    o.clock = engine::ClockMode::Fixed;
    o.fixedDt = 1.0 / 60.0;
    return o;
}

// The managers' host and the event and timer managers, as the start-up makes them.
struct Shell {
    Shell() : runtime(Options()) {
        engine::SceneObject::Create("GameManager");
        events =
            shell::AppFacade::Instance().AddManager<shell::EventManager>(shell::ManagerName::Event);
        timers =
            shell::AppFacade::Instance().AddManager<shell::TimerManager>(shell::ManagerName::Timer);
        runtime.Step();
    }
    ~Shell() {
        shell::AppFacade::Instance().RemoveManager(shell::ManagerName::Timer);
        shell::AppFacade::Instance().RemoveManager(shell::ManagerName::Event);
    }
    engine::Runtime runtime;
    shell::EventManager* events = nullptr;
    shell::TimerManager* timers = nullptr;
};

void BM_DispatchToShellHandler(benchmark::State& state) {
    Shell s;
    std::int64_t sum = 0;
    s.events->RegisterEvent(1001, [&sum](const shell::ScriptValue&) { ++sum; });
    for (auto _ : state) s.events->DispatchEvent(1001);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DispatchToShellHandler);

void BM_DispatchNamedToShellHandler(benchmark::State& state) {
    Shell s;
    std::int64_t sum = 0;
    s.events->RegisterEvent("sys_tcp_connect_success",
                            [&sum](const shell::ScriptValue&) { ++sum; });
    for (auto _ : state) s.events->DispatchEvent("sys_tcp_connect_success");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DispatchNamedToShellHandler);

// The scripts' dispatcher looks the handler up by key, as a script-side event table does.
void BM_DispatchToLuaHandler(benchmark::State& state) {
    Shell s;
    bridge::LuaState lua;
    lua.DoString(R"(
        count = 0
        EVTM = { handlers = {} }
        function EVTM.dispatch(key, param)
            local h = EVTM.handlers[key]
            if h then h(param) end
        end
        EVTM.handlers[1001] = function(p) count = count + p end
    )");
    s.events->SetLuaState(&lua);
    for (auto _ : state) s.events->DispatchEvent(1001, 1);
    if (lua.Get<double>("count") != static_cast<double>(state.iterations()))
        state.SkipWithError("handler missed calls");
}
BENCHMARK(BM_DispatchToLuaHandler);

// One frame of the loop with 10 000 timers, 100 of which are due in every frame.
void BM_FrameWithTenThousandTimers(benchmark::State& state) {
    Shell s;
    bridge::LuaState lua;
    lua.DoString("fired = 0 function tick() fired = fired + 1 end");
    const int total = static_cast<int>(state.range(0));
    const int due = total / 100;
    for (int i = 0; i < total; ++i) {
        // Spread the due ones through the list.
        const bool fires = i % 100 == 0;
        s.timers->SetInterval(lua.GetFunction("tick"), fires ? 0.0 : 1e9, 0);
    }
    s.runtime.Step();
    const double before = lua.Get<double>("fired");
    for (auto _ : state) s.runtime.Step();
    const double fired = lua.Get<double>("fired") - before;
    if (fired != static_cast<double>(state.iterations()) * due)
        state.SkipWithError("wrong number of timer calls");
}
BENCHMARK(BM_FrameWithTenThousandTimers)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame without timers, for the loop's own share.
void BM_FrameWithoutTimers(benchmark::State& state) {
    Shell s;
    for (auto _ : state) s.runtime.Step();
}
BENCHMARK(BM_FrameWithoutTimers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
