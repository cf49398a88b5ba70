/*
 * Builds the engine's parts, makes itself the current runtime and drives them through the fixed
 * order of a frame. Step runs listeners, component hooks and routines in turn, and sends
 * exceptions from listeners to ReportException. A quit request is only a flag, acted on after a
 * frame has ended or by Shutdown. Shutdown ends routines before the scenes and blocks further
 * steps.
 */
#include "engine/runtime.h"

#include "engine/app.h"
#include "engine/gui_recorder.h"
#include "engine/host_message_queue.h"
#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/raster/gui_draw_source.h"
#include "engine/raster/screen_capture.h"
#include "engine/routine_scheduler.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;

void DefaultReporter(std::exception_ptr error, const std::string& where) {
    std::string message;
    try {
        // Rethrowing is the way to get at the type and text of an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    Log::Exception(message, "at " + where);
}
}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : clock_(options.clock, options.fixedDt, options.targetFps, std::move(options.timeSource),
             std::move(options.sleeper)),
      reporter_(DefaultReporter) {
    previous_ = g_current;
    g_current = this;
    previousLogThread_ = Log::BindMainThread();
    // The lifecycle comes first because the scene manager takes a reference to it; the scheduler
    // is handed to it once made.
    lifecycle_ = std::make_unique<ObjectLifecycle>(*this, clock_);
    scenes_ = std::make_unique<SceneManager>(*lifecycle_, clock_);
    routines_ = std::make_unique<RoutineScheduler>(*this, clock_);
    lifecycle_->SetScheduler(routines_.get());
    gui_ = std::make_unique<GuiRecorder>();
    messages_ = std::make_unique<HostMessageQueue>();
    drawing_.Add(DrawSources::kOverlay, [this](DrawList& out, const DrawTarget& target) {
        App* app = App::Current();
        GuiDrawSource::Draw(gui_->Commands(), out, target, app ? app->BuiltInFont() : nullptr);
    });
    // Registered here, so it runs ahead of frame-end listeners added later.
    AddFrameEndListener([this] { ScreenCapture::WriteQueued(*this); });
}

Runtime::~Runtime() {
    try {
        Shutdown();
    } catch (...) {
        // Nothing may escape a destructor; the hooks already report their own faults.
    }
    // Repeated because hooks run by UnloadAll come after Shutdown's own StopAll and may start
    // routines.
    routines_->StopAll();
    // Members die in reverse order, so the scheduler goes before the lifecycle, which must not
    // keep a pointer to it.
    lifecycle_->SetScheduler(nullptr);
    Log::RestoreMainThread(previousLogThread_);
    // A runtime that is no longer the current one leaves the pointer alone.
    if (g_current == this) g_current = previous_;
}

Runtime* Runtime::Current() {
    return g_current;
}

void Runtime::SetExceptionReporter(ExceptionReporter reporter) {
    // An empty reporter brings back the default.
    reporter_ = reporter ? std::move(reporter) : ExceptionReporter(DefaultReporter);
}

void Runtime::ReportException(std::exception_ptr error, const std::string& where) {
    try {
        reporter_(error, where);
    } catch (...) {
        // When the reporter itself throws, the original error is logged and the reporter's own is
        // dropped.
        DefaultReporter(error, where);
    }
}

void Runtime::AddFrameStartListener(FrameListener listener) {
    frameStart_.push_back(std::move(listener));
}
void Runtime::AddFrameEndListener(FrameListener listener) {
    frameEnd_.push_back(std::move(listener));
}

void Runtime::AddFixedStepListener(FrameListener listener) {
    fixedStep_.push_back(std::move(listener));
}
void Runtime::AddRenderListener(FrameListener listener) {
    render_.push_back(std::move(listener));
}

void Runtime::SendMessage(std::string objectName, std::string method, std::string text) {
    messages_->Push({std::move(objectName), std::move(method), std::move(text)});
}

void Runtime::DeliverHostMessages() {
    for (auto& m : messages_->TakeAll()) {
        // Looked up for each message, so the handler of an earlier one can affect which object is
        // found. A message without a target or receiver is logged and dropped.
        SceneObject* target = scenes_->FindObject(m.objectName);
        if (!target) {
            Log::Warning("SendMessage: no active scene object named '" + m.objectName + "' for " +
                         m.method);
            continue;
        }
        if (!target->SendMessage(m.method, m.text))
            Log::Warning("SendMessage " + m.method + " has no receiver on '" + m.objectName + "'");
    }
}

void Runtime::Step() {
    if (shutDown_) return;
    inFrame_ = true;
    // Each listener has its own try, so one that throws does not keep the rest from running.
    auto listeners = [this](std::vector<FrameListener>& list, const char* what) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            try {
                list[i]();
            } catch (...) {
                ReportException(std::current_exception(), what);
            }
        }
    };
    clock_.BeginFrame();
    Log::DeliverPending();
    listeners(frameStart_, "frame start listener");
    scenes_->ProcessAsyncLoads();
    DeliverHostMessages();
    // A frame may take no fixed step or several. The flag covers both FixedUpdate and the
    // fixed-step listeners.
    while (clock_.TakeFixedStep()) {
        clock_.SetInFixedStep(true);
        lifecycle_->RunFixedUpdate();
        listeners(fixedStep_, "fixed step listener");
        clock_.SetInFixedStep(false);
    }
    lifecycle_->RunStart();
    lifecycle_->RunUpdate();
    routines_->RunFramePhase();
    lifecycle_->RunLateUpdate();
    listeners(render_, "render listener");
    gui_->BeginPass();
    lifecycle_->RunGui();
    gui_->EndPass();
    // Comes before the deferred destroys, so routines waking here still find the objects whose
    // destruction was put off during this frame.
    routines_->RunEndOfFramePhase();
    lifecycle_->RunDeferredDestroys();
    lifecycle_->EndFrame();
    listeners(frameEnd_, "frame end listener");
    inFrame_ = false;
    // inFrame_ is already false here, so OnApplicationQuit hooks see InFrame() as false.
    if (QuitRequested() && !quitDone_) RunQuitSequence();
}

std::int64_t Runtime::Run(std::int64_t maxFrames) {
    std::int64_t frames = 0;
    // With a quit requested beforehand, one frame still runs and the result is 1; after the quit
    // sequence it is 0.
    while (!quitDone_ && !shutDown_ && (maxFrames < 0 || frames < maxFrames)) {
        Step();
        ++frames;
    }
    return frames;
}

void Runtime::RequestQuit() {
    // Relaxed order is enough, as the flag publishes no other data.
    quitRequested_.store(true, std::memory_order_relaxed);
}

void Runtime::RunQuitSequence() {
    // Set before the broadcast, so a hook that calls Shutdown does not start the sequence again.
    quitDone_ = true;
    lifecycle_->BroadcastQuit();
}

void Runtime::Shutdown() {
    if (shutDown_) return;
    if (!quitDone_) RunQuitSequence();
    // Set before the teardown, so a Step or Shutdown called from a destroy hook returns at once.
    shutDown_ = true;
    // Records point to their owner components and lower their counts, so they must end while those
    // components exist.
    routines_->StopAll();
    scenes_->UnloadAll();
    lifecycle_->EndFrame();
}

void Runtime::SetFocus(bool focused) {
    // Stored first, so hooks reading HasFocus see the new value. Setting the same value again
    // broadcasts again; SetPause works alike.
    focused_ = focused;
    lifecycle_->BroadcastFocus(focused);
}

void Runtime::SetPause(bool paused) {
    paused_ = paused;
    lifecycle_->BroadcastPause(paused);
}

}  // namespace engine
