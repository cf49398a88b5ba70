// The application core's per-frame costs: a script procedure's `process` call as the game
// manager makes it every frame (table lookup of the hook, the call with the table and a fresh
// empty parameter list), against a bare call of the same function and a procedure without the
// hook; each with the JIT on and off.

#include <benchmark/benchmark.h>

#include <memory>

#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "core/lua_proc.h"

namespace {

constexpr const char* kProcClass = R"(
    Counted = { new = function()
        return { __cname = "Counted", n = 0, process = function(self, params) self.n = self.n + 1 end }
    end }
    Bare = { new = function() return { __cname = "Bare" } end }
)";

struct Fixture {
    explicit Fixture(bool jit) {
        lua.DoString(kProcClass);
        lua.DoString(jit ? "jit.on()" : "jit.off()");
    }
    bridge::LuaTable Make(const char* cls) {
        return lua.Call<bridge::LuaTable>(std::string(cls) + ".new");
    }
    bridge::LuaState lua;
};

void BM_LuaProcProcess(benchmark::State& state) {
    Fixture f(state.range(0) != 0);
    shell::LuaProc proc(f.Make("Counted"));
    for (auto _ : state) proc.process();
    state.counters["calls"] = static_cast<double>(proc.LuaObject().Get<int>("n"));
    state.SetLabel(state.range(0) ? "jit on" : "jit off");
}
BENCHMARK(BM_LuaProcProcess)->Arg(1)->Arg(0);

// The same hook called with the table only: what the list and the lookup add.
void BM_BareMethodCall(benchmark::State& state) {
    Fixture f(state.range(0) != 0);
    bridge::LuaTable t = f.Make("Counted");
    for (auto _ : state) t.CallMethod("process");
    state.SetLabel(state.range(0) ? "jit on" : "jit off");
}
BENCHMARK(BM_BareMethodCall)->Arg(1)->Arg(0);

// A procedure without the hook: the lookup alone.
void BM_LuaProcProcessWithoutHook(benchmark::State& state) {
    Fixture f(state.range(0) != 0);
    shell::LuaProc proc(f.Make("Bare"));
    for (auto _ : state) proc.process();
    state.SetLabel(state.range(0) ? "jit on" : "jit off");
}
BENCHMARK(BM_LuaProcProcessWithoutHook)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
