// Per-frame cost of the engine loop: components with an empty per-frame step, and routine
// resumes. Goals: at most 20 ns per component per frame and 50 ns per routine resume.

#include <benchmark/benchmark.h>

#include "engine/behaviour.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace {

class EmptyUpdate : public engine::Behaviour {
  public:
    void Update() override {}
};

engine::RuntimeOptions Options() {
    engine::RuntimeOptions o;
    o.clock = engine::ClockMode::Fixed;
    o.fixedDt = 1.0 / 60.0;
    return o;
}

// One frame of the whole loop with N components spread over N / 10 objects.
void BM_FrameWithEmptyUpdates(benchmark::State& state) {
    engine::Runtime rt(Options());
    const int n = static_cast<int>(state.range(0));
    engine::SceneObject* o = nullptr;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) o = engine::SceneObject::Create("o" + std::to_string(i));
        o->AddComponent<EmptyUpdate>();
    }
    rt.Step();  // everything started
    for (auto _ : state) rt.Step();
    if (n > 0) {
        // Counter rates are per second; the 1e-9 turns the inverted rate into nanoseconds.
        state.counters["ns_per_component"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_FrameWithEmptyUpdates)->Arg(0)->Arg(1000)->Arg(10000);

engine::Routine EveryFrame() {
    for (;;) co_await engine::NextFrame{};
}

// One frame with N routines that each resume once per frame.
void BM_RoutineResume(benchmark::State& state) {
    engine::Runtime rt(Options());
    const int n = static_cast<int>(state.range(0));
    auto* host = engine::SceneObject::Create("host")->AddComponent<EmptyUpdate>();
    for (int i = 0; i < n; ++i) host->StartRoutine(EveryFrame());
    rt.Step();
    for (auto _ : state) rt.Step();
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(1000)->Arg(10000);

engine::Routine Waits(double s) {
    for (;;) co_await engine::Seconds{s};
}

// Routines waiting on a time that is due every frame (the second pass of the routine phase).
void BM_RoutineResumeOnTime(benchmark::State& state) {
    engine::Runtime rt(Options());
    const int n = static_cast<int>(state.range(0));
    auto* host = engine::SceneObject::Create("host")->AddComponent<EmptyUpdate>();
    for (int i = 0; i < n; ++i) host->StartRoutine(Waits(0.001));
    rt.Step();
    for (auto _ : state) rt.Step();
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResumeOnTime)->Arg(10000);

// Creating and destroying a small hierarchy (a template-sized object with components).
void BM_CreateDestroyObject(benchmark::State& state) {
    engine::Runtime rt(Options());
    for (auto _ : state) {
        auto* o = engine::SceneObject::Create("o");
        o->AddComponent<EmptyUpdate>();
        o->AddComponent<EmptyUpdate>();
        engine::Object::Destroy(o);
        rt.Step();
    }
}
BENCHMARK(BM_CreateDestroyObject);

}  // namespace

BENCHMARK_MAIN();
