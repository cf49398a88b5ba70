// Cost of the bridge's call paths against hand-written lua_CFunctions in the same binary, with
// the JIT on and off. Each benchmark runs a Lua loop of kCalls calls and reports the time per
// call; after the run the side-by-side ratios are printed.
//
//   bridge_bench [--benchmark_filter=...] [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/handle.h"
#include "bridge/bridge.h"

namespace {

// Serves both as the length of each batch and as the divisor that turns a batch's time into time
// per call, so the two cannot drift apart. A large count spreads the cost of entering the batch
// thinly over the calls.
constexpr int kCalls = 20000;

// Sits behind both the hand-written userdata and the bound class, so the two sides do the same
// work and differ only in how the call gets there.
struct Counter {
    double v = 0;
    double Add(double d) {
        v += d;
        return v;
    }
};

// The same shape as an engine object, for the handle paths.
struct TrackedCounter : base::HandleTarget {
    double v = 0;
    double Add(double d) {
        v += d;
        return v;
    }
};

// Never instantiated; it only gives bridge::Class a type under which to register the static
// functions.
struct BenchTag {};

// Registered twice in MakeWorld, once as a run-time pointer and once as a template argument, to
// compare the two forms. RawAddUnchecked is its baseline.
double BoundAdd(double a, double b) {
    return a + b;
}

// ---- hand-written baselines ----

int RawAddUnchecked(lua_State* L) {
    // lua_tonumber yields 0 for a value that is no number instead of raising an error, so this
    // baseline carries no cost for checking arguments.
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

// Registry key of the metatable: luaL_newmetatable stores it under this name and luaL_checkudata
// looks it up again on each checked call.
constexpr const char* kRawMeta = "RawCounter";

int RawNew(lua_State* L) {
    // Lua owns this memory and the Counter is constructed in place. No __gc is registered because
    // a Counter holds just a double and needs no destructor call.
    void* p = lua_newuserdata(L, sizeof(Counter));
    new (p) Counter();
    luaL_getmetatable(L, kRawMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int RawMethodChecked(lua_State* L) {
    // Raises a Lua error unless argument 1 is a userdata carrying this metatable. That registry
    // lookup and comparison are part of the baseline the method goals are set against.
    auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawMeta));
    lua_pushnumber(L, c->Add(luaL_checknumber(L, 2)));
    return 1;
}

int RawMethodUnchecked(lua_State* L) {
    // Takes self as it comes, so the caller must pass an object made by RawNew; the benchmark loop
    // does so with rawObj.
    auto* c = static_cast<Counter*>(lua_touserdata(L, 1));
    lua_pushnumber(L, c->Add(lua_tonumber(L, 2)));
    return 1;
}

// A property the usual hand-written way: __index / __newindex compare the key.
constexpr const char* kRawPropMeta = "RawPropCounter";

// Differs from RawNew only in the metatable: this one has C functions for __index and __newindex,
// so every property access runs a C call.
int RawPropNew(lua_State* L) {
    void* p = lua_newuserdata(L, sizeof(Counter));
    new (p) Counter();
    luaL_getmetatable(L, kRawPropMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int RawIndex(lua_State* L) {
    auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawPropMeta));
    const char* k = lua_tostring(L, 2);
    // lua_tostring returns null for a key that is neither a string nor a number, hence the test
    // before strcmp.
    if (k != nullptr && std::strcmp(k, "value") == 0) {
        lua_pushnumber(L, c->v);
        return 1;
    }
    // Any other key is looked up in the metatable itself. lua_rawget replaces the copied key with
    // the result, so exactly one value is returned, nil when nothing is found.
    luaL_getmetatable(L, kRawPropMeta);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

int RawNewIndex(lua_State* L) {
    auto* c = static_cast<Counter*>(luaL_checkudata(L, 1, kRawPropMeta));
    const char* k = lua_tostring(L, 2);
    if (k != nullptr && std::strcmp(k, "value") == 0) {
        // Argument 3 is the assigned value; one that cannot be read as a number raises a Lua error
        // and leaves v as it was.
        c->v = luaL_checknumber(L, 3);
        return 0;
    }
    // luaL_error does not return; the return statement only satisfies the function's signature.
    return luaL_error(L, "no member %s", k ? k : "?");
}

// Builds the two metatables in the registry and the global table Raw. It has to run before the
// script that calls Raw.new(), since RawNew and RawPropNew fetch their metatables by name. Each
// part pops what it pushed.
void RegisterRaw(lua_State* L) {
    luaL_newmetatable(L, kRawMeta);
    lua_pushcfunction(L, &RawMethodChecked);
    lua_setfield(L, -2, "AddChecked");
    lua_pushcfunction(L, &RawMethodUnchecked);
    lua_setfield(L, -2, "AddUnchecked");
    // The metatable becomes its own __index, so o:AddChecked finds the method by a plain table
    // lookup without a C call.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    luaL_newmetatable(L, kRawPropMeta);
    lua_pushcfunction(L, &RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &RawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &RawAddUnchecked);
    lua_setfield(L, -2, "Add");
    lua_pushcfunction(L, &RawNew);
    lua_setfield(L, -2, "new");
    lua_pushcfunction(L, &RawPropNew);
    lua_setfield(L, -2, "newProp");
    lua_setglobal(L, "Raw");
}

// ---- fixture ----

struct World {
    // Declared first so that it is destroyed last: the function references in the members below
    // are gone before the Lua state closes.
    std::unique_ptr<bridge::LuaState> lua;
    TrackedCounter tracked;
    bridge::LuaFunction identity;
    // Slot in the Lua registry through which RawPcallBatch reaches identity without the bridge; it
    // lasts as long as the state.
    int identityRef = LUA_NOREF;
    std::map<std::string, bridge::LuaFunction> loops;
};

// Builds a fresh Lua state for each benchmark run, so the JIT mode, compiled traces and counter
// values of one run do not carry over into the next. cdata is handed to the state's options; the
// handle benchmarks run the same loop with either setting.
std::unique_ptr<World> MakeWorld(bool jit, bool cdata) {
    auto w = std::make_unique<World>();
    w->lua = std::make_unique<bridge::LuaState>(bridge::LuaState::Options{cdata});
    bridge::LuaState& lua = *w->lua;
    lua_State* L = lua.Raw();
    // Switches the JIT for the whole state, before any of the benchmark scripts run. With it off,
    // the loops stay in the interpreter.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    RegisterRaw(L);
    // Run-time pointers (the pointer lives in the closure's upvalue) and compile-time ones.
    bridge::Class<BenchTag>(lua, "Bench")
        .Static("Add", &BoundAdd)
        .Static("AddFixed", bridge::Fn<&BoundAdd>);
    // Both registrations lead to the same member function; the names Add and AddFixed let one
    // object serve the two loops.
    bridge::Class<Counter>(lua, "Counter")
        .Constructor<>()
        .Method("Add", &Counter::Add)
        .Method<&Counter::Add>("AddFixed");
    // An engine-like class with a property, so instances index through the property-aware path.
    bridge::Class<TrackedCounter>(lua, "Tracked")
        .Method<&TrackedCounter::Add>("Add")
        .Field("value", &TrackedCounter::v);
    // Lua is given the address of a member of World. The World sits on the heap, so returning the
    // unique_ptr does not move it.
    lua.Set("tracked", &w->tracked);
    lua.DoString(R"(
        rawObj = Raw.new()
        rawProp = Raw.newProp()
        boundObj = Counter.new()
        function identity(x) return x end
    )");
    // Each function makes N calls and returns its result, so the work has a use. Objects are
    // copied to locals first, while Raw.Add and Bench.Add are looked up again on each pass, on
    // both sides alike. In the property loops one "call" is a get followed by a set.
    const char* loops = R"(
        local N = ...
        return {
          raw_static = function() local s = 0 for i = 1, N do s = Raw.Add(s, 1) end return s end,
          bound_static = function() local s = 0 for i = 1, N do s = Bench.Add(s, 1) end return s end,
          bound_static_fixed = function() local s = 0 for i = 1, N do s = Bench.AddFixed(s, 1) end return s end,
          raw_method_checked = function() local o, s = rawObj, 0 for i = 1, N do s = o:AddChecked(1) end return s end,
          raw_method_unchecked = function() local o, s = rawObj, 0 for i = 1, N do s = o:AddUnchecked(1) end return s end,
          bound_method = function() local o, s = boundObj, 0 for i = 1, N do s = o:Add(1) end return s end,
          bound_method_fixed = function() local o, s = boundObj, 0 for i = 1, N do s = o:AddFixed(1) end return s end,
          bound_handle_method = function() local o, s = tracked, 0 for i = 1, N do s = o:Add(1) end return s end,
          raw_property = function() local o = rawProp for i = 1, N do o.value = o.value + 1 end return o.value end,
          bound_property = function() local o = tracked for i = 1, N do o.value = o.value + 1 end return o.value end,
        }
    )";
    // Wraps the text in a function and calls it at once with the count, giving "return
    // (function(...) ... end)(20000)", so N is 20000 inside every loop.
    auto table = lua.DoString<bridge::LuaTable>(std::string("return (function(...) ") + loops +
                                                " end)(" + std::to_string(kCalls) + ")");
    table.ForEach([&](const bridge::LuaRef& k, const bridge::LuaRef& v) {
        w->loops[k.As<std::string>()] = v.As<bridge::LuaFunction>();
    });
    // The same Lua function is held twice: as a bridge::LuaFunction for the bound path and as a
    // registry reference for the raw one. luaL_ref pops the value that lua_getglobal pushed.
    w->identity = lua.GetFunction("identity");
    lua_getglobal(L, "identity");
    w->identityRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return w;
}

// Runs a Lua loop of kCalls calls; reports the time per call.
void RunLoop(benchmark::State& state, const char* loop, bool cdata = true) {
    // Argument 0 is the JIT switch from the registration below. Building the world stays outside
    // the timed loop.
    auto w = MakeWorld(state.range(0) != 0, cdata);
    // at() throws for a name missing from the table in MakeWorld, so a misspelled loop is noticed
    // instead of timing an empty function.
    bridge::LuaFunction f = w->loops.at(loop);
    for (auto _ : state) benchmark::DoNotOptimize(f.Call<double>());
    // The flags multiply kCalls by the iterations, divide by the time and invert the result, which
    // gives seconds per call. An iteration of 1 ms makes 20,000,000 calls a second, inverted 5e-8,
    // which the console shows with an SI prefix as 50n.
    state.counters["ns_per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RawStaticUnchecked(benchmark::State& s) {
    RunLoop(s, "raw_static");
}
void BM_BoundStatic(benchmark::State& s) {
    RunLoop(s, "bound_static");
}
void BM_BoundStaticFixed(benchmark::State& s) {
    RunLoop(s, "bound_static_fixed");
}
void BM_RawMethodChecked(benchmark::State& s) {
    RunLoop(s, "raw_method_checked");
}
void BM_RawMethodUnchecked(benchmark::State& s) {
    RunLoop(s, "raw_method_unchecked");
}
void BM_BoundMethod(benchmark::State& s) {
    RunLoop(s, "bound_method");
}
void BM_BoundMethodFixed(benchmark::State& s) {
    RunLoop(s, "bound_method_fixed");
}
// This and the next benchmark run the same loop; only the cdata option of the Lua state differs.
// The two bound property benchmarks are split in the same way.
void BM_BoundHandleMethodCdata(benchmark::State& s) {
    RunLoop(s, "bound_handle_method", true);
}
void BM_BoundHandleMethodUserdata(benchmark::State& s) {
    RunLoop(s, "bound_handle_method", false);
}
void BM_RawPropertyGetSet(benchmark::State& s) {
    RunLoop(s, "raw_property");
}
void BM_BoundPropertyGetSetCdata(benchmark::State& s) {
    RunLoop(s, "bound_property", true);
}
void BM_BoundPropertyGetSetUserdata(benchmark::State& s) {
    RunLoop(s, "bound_property", false);
}

// C++ calling a Lua function with one argument and one result, kCalls times.
double RawPcallBatch(World& w) {
    lua_State* L = w.lua->Raw();
    double x = 0;
    for (int i = 0; i < kCalls; ++i) {
        // lua_pcall consumes the function and its argument, so both are pushed anew for each call.
        lua_rawgeti(L, LUA_REGISTRYINDEX, w.identityRef);
        // Each call takes the previous result plus one, so no call can be skipped; x ends at
        // 20000.
        lua_pushnumber(L, x + 1);
        // A failed call would make the timing meaningless, so the program ends here.
        if (lua_pcall(L, 1, 1, 0) != 0) std::abort();
        x = lua_tonumber(L, -1);
        // Without this pop the Lua stack would grow by one value per call.
        lua_pop(L, 1);
    }
    return x;
}

// Follows the same chain as RawPcallBatch, from 0 up to 20000, so the difference between them is
// the cost of LuaFunction::Call.
double LuaFunctionBatch(World& w) {
    const bridge::LuaFunction& f = w.identity;
    double x = 0;
    for (int i = 0; i < kCalls; ++i) x = f.Call<double>(x + 1);
    return x;
}

void BM_RawPcall(benchmark::State& state) {
    auto w = MakeWorld(state.range(0) != 0, true);
    for (auto _ : state) benchmark::DoNotOptimize(RawPcallBatch(*w));
    state.counters["ns_per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LuaFunctionCall(benchmark::State& state) {
    auto w = MakeWorld(state.range(0) != 0, true);
    for (auto _ : state) benchmark::DoNotOptimize(LuaFunctionBatch(*w));
    state.counters["ns_per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A bound path and its hand-written baseline, run alternately batch by batch so both see the
// same machine; the fastest batch of each stands for it (the least disturbed by others).
struct Pair {
    const char* what;
    const char* bound;  // loop name, or "" for the C++ call pair
    const char* base;
    // Option for the one Lua state in which both loops of the pair run.
    bool cdata;
    // Highest accepted value of bound time divided by base time: 1.10 lets the bound path take ten
    // percent longer.
    double goal;  // 0: reported only
};

// A row's position is its identity: it becomes the "pair" argument of BM_Pair, and RatioReporter
// reads it back from the benchmark's name. PairArgs follows the array's size, so a new row needs
// no other change. The handle rows come twice, with the same loops but a different cdata setting.
const Pair kPairs[] = {
    {"static function / unchecked", "bound_static", "raw_static", true, 1.15},
    {"static function <&F> / unchecked", "bound_static_fixed", "raw_static", true, 1.15},
    {"method (userdata) / luaL_checkudata", "bound_method", "raw_method_checked", true, 1.10},
    {"method <&F> (userdata) / luaL_checkudata", "bound_method_fixed", "raw_method_checked", true,
     1.10},
    {"method (userdata) / unchecked", "bound_method", "raw_method_unchecked", true, 0},
    {"method <&F> (userdata) / unchecked", "bound_method_fixed", "raw_method_unchecked", true, 0},
    {"method (cdata handle) / luaL_checkudata", "bound_handle_method", "raw_method_checked", true,
     0},
    {"method (userdata handle) / luaL_checkudata", "bound_handle_method", "raw_method_checked",
     false, 0},
    {"property get+set (cdata handle) / hand-written", "bound_property", "raw_property", true, 1.5},
    {"property get+set (userdata handle) / hand-written", "bound_property", "raw_property", false,
     2.0},
    {"LuaFunction::Call / raw lua_pcall", "", "", true, 1.10},
};

void BM_Pair(benchmark::State& state) {
    const Pair& p = kPairs[state.range(1)];
    auto w = MakeWorld(state.range(0) != 0, p.cdata);
    using Clock = std::chrono::steady_clock;
    // Larger than any real batch time, so the first batch replaces it.
    double bestBound = 1e300;
    double bestBase = 1e300;
    // The pair with empty loop names compares the two C++ batches instead. Its LuaFunction objects
    // stay empty and are not called.
    const bool cpp = p.bound[0] == '\0';
    bridge::LuaFunction bound = cpp ? bridge::LuaFunction() : w->loops.at(p.bound);
    bridge::LuaFunction base = cpp ? bridge::LuaFunction() : w->loops.at(p.base);
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(cpp ? LuaFunctionBatch(*w) : bound.Call<double>());
        // One reading ends the bound batch and starts the baseline's. The library's own time for
        // this benchmark covers both batches, which is why the figures are taken from this clock.
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(cpp ? RawPcallBatch(*w) : base.Call<double>());
        auto t2 = Clock::now();
        bestBound = std::min(bestBound, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestBase = std::min(bestBase, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    // Plain counters, already in nanoseconds per call. Best batches of 1,100,000 ns and 1,000,000
    // ns give 55, 50 and a ratio of 1.1.
    state.counters["bound_ns"] = bestBound / kCalls;
    state.counters["base_ns"] = bestBase / kCalls;
    state.counters["ratio"] = bestBound / bestBase;
    state.SetLabel(p.what);
}

void PairArgs(benchmark::internal::Benchmark* b) {
    // These names become part of the benchmark's name, which RatioReporter searches for "jit:1"
    // and "pair:"; renaming one here breaks the closing table.
    b->ArgNames({"jit", "pair"});
    for (int jit : {1, 0})
        for (int i = 0; i < static_cast<int>(std::size(kPairs)); ++i) b->Args({jit, i});
}

// Registers two rows per function, with the JIT on and then off. The semicolon is left to the
// place of use.
#define BRIDGE_BENCH(fn) BENCHMARK(fn)->ArgName("jit")->Arg(1)->Arg(0)
BRIDGE_BENCH(BM_RawStaticUnchecked);
BRIDGE_BENCH(BM_BoundStatic);
BRIDGE_BENCH(BM_BoundStaticFixed);
BRIDGE_BENCH(BM_RawMethodChecked);
BRIDGE_BENCH(BM_RawMethodUnchecked);
BRIDGE_BENCH(BM_BoundMethod);
BRIDGE_BENCH(BM_BoundMethodFixed);
BRIDGE_BENCH(BM_BoundHandleMethodCdata);
BRIDGE_BENCH(BM_BoundHandleMethodUserdata);
BRIDGE_BENCH(BM_RawPropertyGetSet);
BRIDGE_BENCH(BM_BoundPropertyGetSetCdata);
BRIDGE_BENCH(BM_BoundPropertyGetSetUserdata);
BRIDGE_BENCH(BM_RawPcall);
BRIDGE_BENCH(BM_LuaFunctionCall);
// The minimum time of half a second leaves room for many alternating batches, so each side has a
// fair chance of an undisturbed one.
BENCHMARK(BM_Pair)->Apply(PairArgs)->MinTime(0.5);

// Prints the usual table and gathers the pairs for the closing ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Row {
        std::string what;
        bool jit;
        double bound, base, ratio, goal;
    };
    // Runs the base class first to keep the normal output. Then it picks out the BM_Pair rows by
    // their "ratio" counter, skipping failed runs and the aggregates, such as the mean, that
    // repetitions add.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto ratio = r.counters.find("ratio");
            if (ratio == r.counters.end() || r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            const std::string name = r.run_name.str();
            const bool jit = name.find("jit:1") != std::string::npos;
            const std::size_t at = name.find("pair:");
            // Skips the five characters of "pair:"; std::stoi stops at the first non-digit, so
            // "pair:3/min_time:0.500" gives 3 and "pair:10" gives 10.
            const int idx = at == std::string::npos ? 0 : std::stoi(name.substr(at + 5));
            rows.push_back({kPairs[idx].what, jit, r.counters.at("bound_ns").value,
                            r.counters.at("base_ns").value, ratio->second.value, kPairs[idx].goal});
        }
    }
    std::vector<Row> rows;
};

// Prints one line per collected row, and only the headings when a filter left BM_Pair out. A goal
// of 0 shows as "-" without a verdict. A ratio of 1.12 is "ok" against 1.15 and "OVER" against
// 1.10; the verdict does not change the exit status.
void PrintRatios(const std::vector<RatioReporter::Row>& rows) {
    std::printf("\nside by side (fastest batch of each, ns per call)\n");
    std::printf("%-52s %4s %9s %9s %7s %6s\n", "pair", "jit", "bound", "baseline", "ratio", "goal");
    for (const auto& r : rows) {
        if (r.goal > 0)
            std::printf("%-52s %4s %9.1f %9.1f %6.2fx %5.2fx %s\n", r.what.c_str(),
                        r.jit ? "on" : "off", r.bound, r.base, r.ratio, r.goal,
                        r.ratio <= r.goal ? "ok" : "OVER");
        else
            std::printf("%-52s %4s %9.1f %9.1f %6.2fx %6s\n", r.what.c_str(), r.jit ? "on" : "off",
                        r.bound, r.base, r.ratio, "-");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left counts as a
    // mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    // Passing a reporter replaces the default console one. It fills rows during the run, so the
    // ratio table can only be printed afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.rows);
    benchmark::Shutdown();
    return 0;
}
