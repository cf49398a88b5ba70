// What the log stream costs the main thread with the crash logger listening, in the program's
// setting: the main thread bound by a frame loop, the file sink open, the console written (to
// /dev/null here, where a terminal would take it), the native crash handler keeping the last
// lines.
//   - a plain information line (target: at most 2 us);
//   - an error line with a 20-frame stack trace, each one new, so it is formatted, remembered
//     and queued for upload (target: at most 20 us);
//   - the same error again, dropped as a repeat;
//   - a plain line on a player's device, where the stream is switched off;
//   - a worker thread's line, handed to the listeners at the next frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/crash_logger.h"
#include "diagnostics/native_crash_handler.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = (fs::path(tmp && *tmp ? tmp : "/tmp") / "brakmor-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
}

std::string Trace(int seed) {
    std::string t = "stack traceback:\n";
    for (int f = 0; f < 20; ++f)
        t += "\tscripts/ui/shop_panel.lua:" + std::to_string(100 + f * 7 + seed % 997) +
             ": in function 'OnClickBuyButton" + std::to_string(f) + "'\n";
    return t + "\tat GameManager.Update on 'GameManager' #" + std::to_string(seed);
}

// A frame loop with a crash logger whose uploads go nowhere (nothing listens on its port, and
// no frame runs while measuring), the file sink in a scratch home and the console discarded.
class World {
  public:
    World() : dir_(ScratchDir()), null_(std::fopen("/dev/null", "w")) {
        engine::Log::SetConsoleStream(null_);
        engine::Log::SetConsoleColour(engine::ColourMode::Never);
        engine::Log::OpenFile(dir_ / "brakmor.log");
        shell::CrashLogger::server = "http://127.0.0.1:9/updaty2/qv/saverror2.php";
        shell::CrashLogger::SetStoreDirOverride(dir_ / "crash");
        shell::NativeCrashHandler::Install(dir_ / "crash");
        runtime_ = std::make_unique<engine::Runtime>();
        NewLogger();
    }
    ~World() {
        runtime_.reset();
        shell::NativeCrashHandler::Uninstall();
        shell::CrashLogger::SetStoreDirOverride(std::nullopt);
        engine::Log::CloseFile();
        engine::Log::SetConsoleStream(nullptr);
        std::fclose(null_);
        fs::remove_all(dir_);
    }
    // A fresh logger: an empty queue and repeat cache.
    void NewLogger() {
        if (host_) engine::Object::DestroyImmediate(host_);
        host_ = engine::SceneObject::Create("GameManager");
        logger_ = host_->AddComponent<shell::CrashLogger>();
    }
    shell::CrashLogger& Logger() { return *logger_; }
    engine::Runtime& Runtime() { return *runtime_; }

  private:
    fs::path dir_;
    std::FILE* null_;
    std::unique_ptr<engine::Runtime> runtime_;
    engine::SceneObject* host_ = nullptr;
    shell::CrashLogger* logger_ = nullptr;
};

void BM_LogPlainLine(benchmark::State& state) {
    World world;
    int i = 0;
    for (auto _ : state) engine::Log::Info("frame " + std::to_string(++i) + " drew 42 sprites");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogPlainLine)->Unit(benchmark::kMicrosecond);

void BM_LogNewErrorWithTrace20(benchmark::State& state) {
    World world;
    // The traces are made beforehand: a script error comes with its trace already built.
    std::vector<std::string> traces;
    for (int i = 0; i < 4096; ++i) traces.push_back(Trace(i));
    std::size_t n = 0;
    for (auto _ : state) {
        // Below the queue's bound, so every one is formatted, remembered and queued.
        if (world.Logger().QueuedCount() + 1 >= shell::CrashLogger::kMaxQueued) {
            state.PauseTiming();
            world.NewLogger();
            state.ResumeTiming();
        }
        engine::Log::Exception("attempt to index a nil value (field 'price')",
                               traces[n++ % traces.size()]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogNewErrorWithTrace20)->Unit(benchmark::kMicrosecond);

void BM_LogRepeatedErrorWithTrace20(benchmark::State& state) {
    World world;
    const std::string trace = Trace(1);
    for (auto _ : state) engine::Log::Exception("attempt to index a nil value", trace);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogRepeatedErrorWithTrace20)->Unit(benchmark::kMicrosecond);

void BM_LogPlainLineSwitchedOff(benchmark::State& state) {
    World world;
    engine::Log::SetEnabled(false);
    for (auto _ : state) engine::Log::Info("frame drew 42 sprites");
    engine::Log::SetEnabled(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogPlainLineSwitchedOff)->Unit(benchmark::kMicrosecond);

// A worker writes lines; the main thread's next frame hands them to the logger. Measured per
// line: the worker's write plus the main thread's delivery.
void BM_LogWorkerLinesDeliveredNextFrame(benchmark::State& state) {
    World world;
    constexpr int kLines = 100;
    for (auto _ : state) {
        std::thread([] {
            for (int i = 0; i < kLines; ++i)
                engine::Log::Info("unzipped entry " + std::to_string(i));
        }).join();
        engine::Log::DeliverPending();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LogWorkerLinesDeliveredNextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
