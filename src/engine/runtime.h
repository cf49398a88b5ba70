#pragma once
// The frame loop: owns the clock, the scenes and their objects, the component step lists, the
// routine scheduler, the GUI recorder and the host-message queue. One Runtime is current per
// thread of control (the newest one constructed); the engine's static accessors (Time,
// SceneObject::Find, Object::Destroy, Gui ...) act on it.
//
// One frame (Step):
//   1. clock advance; log lines of other threads to the log's listeners; frame-start listeners
//      (input); host messages; the due asynchronous scene
//      load; fixed steps from the accumulator (FixedUpdate of started, active, enabled
//      components)
//   2. Start of every component that became active and enabled before this frame began
//   3. Update of every started, active, enabled component, in creation order
//   4. routines: those waiting a frame, then those whose time or waitable is due
//   5. LateUpdate; render listeners (the cameras); the GUI pass (OnGUI, recorded); routines
//      waiting for the end of the frame; deferred destroys; frame-end listeners; the quit
//      sequence when a quit was requested.
// Fixed-step listeners (the physics queries' trigger pass) run after each fixed step.

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/draw_list.h"

namespace engine {

class GuiRecorder;
class HostMessageQueue;
class RoutineScheduler;
class SceneManager;
class ObjectLifecycle;

// A part of the engine that lives as long as its runtime (the random source, the physics scene,
// the cameras, the lightmap list): made on first use by Runtime::System<T>(), destroyed after
// the scenes are gone.
class RuntimeSystem {
  public:
    virtual ~RuntimeSystem() = default;
};

struct RuntimeOptions {
    ClockMode clock = ClockMode::Fixed;
    // Seconds per frame in the fixed mode (the command line's --fixed-dt).
    double fixedDt = 1.0 / 60.0;
    // Frames per second in the real-time mode (--fps); 0 runs as fast as possible.
    int targetFps = 60;
    // The clock's time source for the real-time mode; empty means the steady system clock.
    // Tests hand in a fake source (and a sleeper that advances it).
    std::function<double()> timeSource;
    std::function<void(double seconds)> sleeper;
};

class Runtime {
  public:
    // Receives every exception that escapes a component hook or a routine. `where` reads like
    // "GameManager.Update on 'GameManager'". The default logs it with Log::Exception; the
    // scripting layer installs one that adds the Lua traceback of script errors.
    using ExceptionReporter =
        std::function<void(std::exception_ptr error, const std::string& where)>;
    using FrameListener = std::function<void()>;

    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime the engine's static accessors use, or nullptr.
    static Runtime* Current();

    // Runs one frame.
    void Step();
    // Steps until a quit has been carried out or maxFrames frames ran (negative: no limit).
    // Returns the number of frames run. A quit ends the run after the frame it was requested
    // in; it does not tear the scenes down (Shutdown does).
    std::int64_t Run(std::int64_t maxFrames = -1);

    // Asks for a quit at the end of the current frame (or of the next one when no frame is
    // running). Safe from any thread and from a signal handler (one lock-free atomic store).
    void RequestQuit();
    bool QuitRequested() const { return quitRequested_.load(std::memory_order_relaxed); }
    // True once OnApplicationQuit has gone to every component.
    bool HasQuit() const { return quitDone_; }
    // The quit sequence (OnApplicationQuit on every awoken component, once), then every
    // object of every scene destroyed with OnDisable/OnDestroy. Idempotent; the destructor
    // calls it.
    void Shutdown();

    // Application focus and pause, dispatched at once to every awoken component.
    void SetFocus(bool focused);
    void SetPause(bool paused);
    bool HasFocus() const { return focused_; }
    bool IsPaused() const { return paused_; }

    // Queues a host message from any thread; it is delivered on the main thread in the next
    // frame step to the handler named `method` on every component of the active scene object
    // named `objectName`.
    void SendMessage(std::string objectName, std::string method, std::string text);

    Clock& GetClock() { return clock_; }
    const Clock& GetClock() const { return clock_; }
    SceneManager& Scenes() { return *scenes_; }
    ObjectLifecycle& Lifecycle() { return *lifecycle_; }
    RoutineScheduler& Routines() { return *routines_; }
    GuiRecorder& Gui() { return *gui_; }
    // Where this runtime's pictures come from (see draw_list.h).
    // Every runtime draws its GUI pass as an overlay source (DrawSources::kOverlay).
    DrawSources& Drawing() { return drawing_; }
    const DrawSources& Drawing() const { return drawing_; }
    // Pictures the scripts asked for, written at the end of the frame (ScreenCapture).
    void QueueScreenshot(std::filesystem::path path) { screenshots_.push_back(std::move(path)); }
    std::vector<std::filesystem::path> TakeQueuedScreenshots() {
        return std::exchange(screenshots_, {});
    }

    void SetExceptionReporter(ExceptionReporter reporter);
    // Hands an escaped exception to the reporter; the engine's steps call it from their catch.
    void ReportException(std::exception_ptr error, const std::string& where);

    // Called right after the clock advance / at the very end of every frame.
    void AddFrameStartListener(FrameListener listener);
    void AddFrameEndListener(FrameListener listener);

    // Called after every fixed step / once per frame after LateUpdate, before the GUI pass.
    void AddFixedStepListener(FrameListener listener);
    void AddRenderListener(FrameListener listener);

    // The runtime's system of type T, made on first use (with this runtime when T takes one).
    template <class T>
    T& System() {
        static_assert(std::is_base_of_v<RuntimeSystem, T>);
        for (auto& [type, system] : systems_)
            if (type == typeid(T)) return static_cast<T&>(*system);
        std::unique_ptr<RuntimeSystem> made;
        if constexpr (std::is_constructible_v<T, Runtime&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T& ref = static_cast<T&>(*made);
        systems_.emplace_back(typeid(T), std::move(made));
        return ref;
    }
    // The current runtime's system, or nullptr without a runtime.
    template <class T>
    static T* CurrentSystem() {
        Runtime* r = Current();
        return r ? &r->System<T>() : nullptr;
    }

    // True while Step is running (hooks called from inside a frame).
    bool InFrame() const { return inFrame_; }

  private:
    void DeliverHostMessages();
    void RunQuitSequence();

    // First, so they outlive the scenes' objects (which remove their draw sources and use the
    // systems while being destroyed).
    DrawSources drawing_;
    std::vector<std::pair<std::type_index, std::unique_ptr<RuntimeSystem>>> systems_;
    Runtime* previous_ = nullptr;
    // The log's main thread before this runtime bound its own.
    std::optional<std::thread::id> previousLogThread_;
    Clock clock_;
    std::unique_ptr<ObjectLifecycle> lifecycle_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<GuiRecorder> gui_;
    std::unique_ptr<HostMessageQueue> messages_;
    ExceptionReporter reporter_;
    std::vector<FrameListener> frameStart_;
    std::vector<FrameListener> frameEnd_;
    std::vector<std::filesystem::path> screenshots_;
    std::vector<FrameListener> fixedStep_;
    std::vector<FrameListener> render_;
    std::atomic<bool> quitRequested_{false};
    bool quitDone_ = false;
    bool shutDown_ = false;
    bool inFrame_ = false;
    bool focused_ = true;
    bool paused_ = false;
};

}  // namespace engine
