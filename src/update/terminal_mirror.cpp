/*
 * Shows the update's messages and confirm dialogs as lines on a stdio stream, and presses the
 * dialogs' buttons with answers from a resolver. A frame listener subscribes to the update event
 * and calls Poll; OnMessage turns each event into a status or progress line. A shown dialog
 * reaches OnDialogShown through a global hook, which prints the question and gets an answer at
 * once or from a worker thread. The worker only stores its answer, and Poll does the pressing on a
 * later frame. The mutex guards the pending dialog shared with the workers, and lineOpen_ tells
 * every writer whether a progress line still lacks its newline.
 */
#include "update/terminal_mirror.h"

#include "engine/log.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "base/number_format.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "device/device.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "ui/widgets/confirm_dialog.h"
#include "update/loading_ui.h"
#include "update/version_manager.h"

namespace shell {

namespace {

// The mirror that the global dialog hook reports to. The mirror constructed last takes it over,
// and the destructor clears it only if it still points to that mirror.
TerminalMirror* g_presenter = nullptr;

// The default resolver, run on a worker thread because it may block. Without a device it gives
// Cancel, fitted to the dialog's kind, under the source "default", so Paced treats it as
// automatic.
device::DialogResolution DeviceResolve(const device::DialogRequest& request,
                                       const std::atomic<bool>& dismissed) {
    device::Device* d = device::Device::Current();
    if (!d) return {device::FitAnswer(device::DialogAnswer::Cancel, request.kind), "default"};
    // The profile's "dialogs.delay" holds every answer back, as it does for native dialogs.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(d->Profile().dialogDelay);
    // Waiting in 5 ms steps lets a dismissal end the delay early, so joining the worker need not
    // sit through all of it.
    while (!dismissed && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->Dialogs().ResolveWithSide(request, dismissed);
}

// The default immediate answer, asked on the thread that shows the dialog. An empty result sends
// the question on to the resolver's worker.
std::optional<device::DialogResolution> DeviceScripted(const device::DialogRequest& request) {
    device::Device* d = device::Device::Current();
    // A delayed answer is given by DeviceResolve on the mirror's worker.
    if (!d || d->Profile().dialogDelay > 0) return std::nullopt;
    // Nothing can dismiss the dialog during this direct call, so the flag stays false.
    std::atomic<bool> dismissed{false};
    auto answer = d->Dialogs().Scripted().Answer(request, dismissed);
    if (answer)
        return device::DialogResolution{device::FitAnswer(*answer, request.kind), "profile"};
    return std::nullopt;
}

// The close label is left out of the comparison: OnDialogShown copies it from the same caption as
// the confirm label, so it cannot differ on its own.
bool SameDialog(const device::DialogRequest& a, const device::DialogRequest& b) {
    return a.kind == b.kind && a.title == b.title && a.message == b.message &&
           a.confirmLabel == b.confirmLabel && a.cancelLabel == b.cancelLabel;
}

}  // namespace

TerminalMirror::TerminalMirror(Options options) : options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    // The scripted shortcut is filled in only together with the default resolver. A caller's own
    // resolver is therefore not bypassed by the device profile unless the caller also sets
    // immediate.
    if (!options_.resolver) {
        options_.resolver = DeviceResolve;
        if (!options_.immediate) options_.immediate = DeviceScripted;
    }
    if (options_.barWidth < 1) options_.barWidth = 1;
    // Unless the option decides it, lines are redrawn in place only when the output is a terminal;
    // a pipe or a file gets plain lines.
    inPlace_ =
        options_.inPlace.value_or(options_.out != nullptr && ::isatty(::fileno(options_.out)) != 0);
    if (inPlace_ && options_.out) {
        // A log line printed while the progress line is open would be glued to its end.
        std::FILE* out = options_.out;
        // The exchange clears the flag and tests it in one step, so the newline is written once
        // even if a log line and a mirror write meet.
        engine::Log::SetBeforeConsoleLine([this, out] {
            if (lineOpen_.exchange(false)) std::fputs("\n", out);
        });
    }
    g_presenter = this;
    ConfirmDialog::onShown = [](ConfirmDialog& dialog) {
        if (g_presenter) g_presenter->OnDialogShown(dialog);
    };
}

// The order matters: the hooks go first so that no new dialog or message comes in, then the
// pending dialog is dismissed so that its worker can stop waiting, and only then are all workers
// joined, since they use this object's mutex.
TerminalMirror::~TerminalMirror() {
    if (inPlace_ && options_.out) engine::Log::SetBeforeConsoleLine({});
    if (g_presenter == this) {
        g_presenter = nullptr;
        ConfirmDialog::onShown = nullptr;
    }
    if (EventManager* events = events_.Get())
        events->UnregisterEvent(VersionManager::UPDATE_MESSAGE_EVENT, handler_);
    DismissPending();
    JoinFinished(true);
    EndLine();
}

// The event manager may not exist yet when the listener is added, so the subscription is tried at
// each frame start until it succeeds.
void TerminalMirror::AttachTo(engine::Runtime& runtime) {
    runtime.AddFrameStartListener([this] {
        if (!events_) {
            if (EventManager* events = AppFacade::Instance().eventManager()) Subscribe(*events);
        }
        Poll();
    });
}

// The old registration is removed before handler_ is overwritten, because unregistering needs that
// same handler; a second registration left behind would print each message twice.
void TerminalMirror::Subscribe(EventManager& events) {
    if (EventManager* old = events_.Get())
        old->UnregisterEvent(VersionManager::UPDATE_MESSAGE_EVENT, handler_);
    handler_ = EventHandler([this](const ScriptValue& v) {
        if (const MessageStruct* m = v.GetObject<MessageStruct>()) OnMessage(*m);
    });
    events.RegisterEvent(VersionManager::UPDATE_MESSAGE_EVENT, handler_);
    events_ = base::Handle<EventManager>(&events);
}

double TerminalMirror::Now() const {
    return options_.clock();
}

// The clock for pacing automatic answers, separate from the one for rates and redraws. It follows
// the engine's real time while a runtime exists and the steady clock otherwise.
double TerminalMirror::AnswerNow() const {
    if (options_.answerClock) return options_.answerClock();
    if (engine::Runtime::Current()) return engine::Time::RealtimeSinceStartup();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds to wait after the given number of automatic answers in a row, doubling up to 30: 1 gives
// 1, 2 gives 2, 3 gives 4, 5 gives 16, and 6 would give 32 but is cut to 30. The inner limit of 16
// keeps the exponent small however long the row gets.
double TerminalMirror::BackOff(int given) {
    if (given <= 0) return 0;
    return std::min(30.0, std::ldexp(1.0, std::min(given, 16) - 1));
}

// Tells whether an answer must wait for the back-off. Only the sources "profile" and "default" do,
// so an automatic Retry on a failing update does not spin; an answer from any other source is
// pressed without a wait.
bool TerminalMirror::Paced(const device::DialogResolution& answer) const {
    if (answer.by != "profile" && answer.by != "default") return false;
    // A profile that holds every answer back paces them by its own delay.
    const device::Device* d = device::Device::Current();
    return !(d && d->Profile().dialogDelay > 0);
}

void TerminalMirror::ProgressMade() {
    automaticInARow_ = 0;
    nextAutomaticAt_ = 0;
}

// ---- formatting ----

std::string TerminalMirror::FormatBytes(std::int64_t bytes) {
    if (bytes < 0) bytes = 0;
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    int unit = -1;
    // The caller gets here with at least 1024, so the first division always happens and unit ends
    // between 0 and 3. For example 1536 becomes 1.50 KiB; beyond TiB the number just grows.
    while (v >= 1024.0 && unit < 3) {
        v /= 1024.0;
        ++unit;
    }
    return base::CsFormat("{0:0.00} ", v) + units[unit];
}

std::string TerminalMirror::FormatRate(double bytesPerSecond) {
    // The negated comparison also catches NaN, which a plain "<= 0" would let through to the
    // integer cast.
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond)) return "-- B/s";
    return FormatBytes(static_cast<std::int64_t>(bytesPerSecond)) + "/s";
}

std::string TerminalMirror::FormatDuration(double seconds) {
    // 359999 seconds is 99:59:59, the longest time shown; negative, NaN and longer values give the
    // placeholder.
    if (!(seconds >= 0) || !std::isfinite(seconds) || seconds > 359999) return "--:--";
    // Rounding up keeps a running download from showing 0:00 left: 0.3 s shows 0:01, and 59.2 s
    // shows 1:00.
    const auto total = static_cast<std::int64_t>(std::ceil(seconds));
    const std::int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0) return base::CsFormat("{0}:{1:00}:{2:00}", h, m, s);
    return base::CsFormat("{0}:{1:00}", m, s);
}

std::string TerminalMirror::Bar(double fraction, int width) {
    if (!(fraction > 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    // The small addend makes up for floating-point error: 0.29 * 100 comes out just below 29 and
    // would otherwise lose a cell. At fraction 1 the result is still exactly width, so the count
    // of dashes cannot go negative.
    const int filled = static_cast<int>(std::floor(fraction * width + 1e-9));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '-') + "]";
}

// With 512 of 2048 bytes at 256 B/s and a width of 8 this gives "[##------]  25% 512 B / 2.00 KiB
// 256 B/s  0:06 left". The percentage is rounded down, so 100% appears only when everything has
// arrived.
std::string TerminalMirror::DownloadLine(std::int64_t received, std::int64_t total,
                                         double bytesPerSecond, int barWidth) {
    const double fraction =
        total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
    std::string line =
        Bar(fraction, barWidth) + " " +
        base::CsFormat("{0,3:0}%", std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0)) + " " +
        FormatBytes(received) + " / " + FormatBytes(total) + "  " + FormatRate(bytesPerSecond);
    // An unknown rate gives -1, which FormatDuration turns into its placeholder.
    const double left =
        bytesPerSecond > 0
            ? static_cast<double>(std::max<std::int64_t>(total - received, 0)) / bytesPerSecond
            : -1.0;
    line += "  " + FormatDuration(left) + " left";
    return line;
}

std::string TerminalMirror::UnzipLine(double fraction, int barWidth) {
    return Bar(fraction, barWidth) + " " +
           base::CsFormat("{0:0.00}%", std::clamp(fraction, 0.0, 1.0) * 100.0) + " unpacking";
}

// ---- output ----

void TerminalMirror::Write(const std::string& line, bool inPlace) {
    if (!options_.out) return;
    if (inPlace) {
        std::fputs("\r", options_.out);
        std::fputs(line.c_str(), options_.out);
        // Erases from the cursor to the end of the line; without it the tail of a longer previous
        // line would stay visible.
        std::fputs("\x1b[K", options_.out);
        lineOpen_ = true;
    } else {
        // A progress line still open is ended first, so the new text starts on a line of its own.
        if (lineOpen_.exchange(false)) std::fputs("\n", options_.out);
        std::fputs(line.c_str(), options_.out);
        std::fputs("\n", options_.out);
        ++lines_;
    }
    std::fflush(options_.out);
}

void TerminalMirror::EndLine() {
    if (lineOpen_.exchange(false) && options_.out) {
        std::fputs("\n", options_.out);
        std::fflush(options_.out);
        ++lines_;
    }
}

void TerminalMirror::Status(const std::string& text) {
    // Reset even when the text is then dropped as a repeat, so the next progress line counts as
    // the start of a phase and is logged.
    lastPercent_ = -1;
    phaseLogged_ = false;
    if (text.empty() || text == lastStatus_) return;
    lastStatus_ = text;
    EndLine();
    Write(text, false);
    // The log file tells the update's story as the terminal does.
    engine::Log::WriteToFile(engine::LogType::Log, text);
}

void TerminalMirror::Progress(const std::string& line, int percent, bool last) {
    const double now = Now();
    // The log file gets where each phase starts and ends, not every redraw.
    if (!phaseLogged_ || last) engine::Log::WriteToFile(engine::LogType::Log, line);
    phaseLogged_ = true;
    if (inPlace_) {
        // A changed percentage is drawn at once; the same percentage is redrawn only after the
        // interval, which keeps rate and time left fresh without flooding the terminal.
        if (percent == lastPercent_ && !last && now - lastWrite_ < options_.redrawInterval) return;
        Write(line, true);
        if (last) EndLine();
    } else {
        // One line per whole percent at most, and no more often than the interval; the end
        // always shows.
        if (!last && (percent <= lastPercent_ || now - lastWrite_ < options_.plainInterval)) return;
        Write(line, false);
    }
    // Updated only when a line was really written, so skipped calls are measured against what is
    // on screen, not against each other.
    lastPercent_ = percent;
    lastWrite_ = now;
}

void TerminalMirror::OnMessage(const MessageStruct& msg) {
    // A missing or non-numeric parameter reads as 0.
    auto number = [&](std::size_t i) -> double {
        return i < msg.param.size() ? msg.param[i].AsNumber().value_or(0.0) : 0.0;
    };
    // A Download message with 0 bytes does not count as progress, so attempts that receive nothing
    // leave the growing pause between automatic answers in place.
    switch (msg.e) {
        case Message::Download:
        case Message::DownloadSucc:
        case Message::Unzip:
        case Message::Finish:
            // The update moves on: the pause between automatic answers starts over.
            if (msg.e != Message::Download || number(0) > 0) ProgressMade();
            break;
        default:
            break;
    }
    switch (msg.e) {
        case Message::Download: {
            const auto received = static_cast<std::int64_t>(number(0));
            const auto total = static_cast<std::int64_t>(number(1));
            const double now = Now();
            // A new package (or a restart from zero) starts a new rate measurement.
            if (rateStartBytes_ < 0 || received < lastReceived_) {
                // After a restart within a download the open line is simply redrawn; only coming
                // from another phase is it ended.
                if (lastStatus_ != "download") {
                    EndLine();
                }
                rateStart_ = now;
                rateStartBytes_ = received;
                lastPercent_ = -1;
                phaseLogged_ = false;
            }
            lastReceived_ = received;
            // This marker shares the field with the status texts, so a status that was printed
            // before the download is not taken for a repeat after it.
            lastStatus_ = "download";
            // The rate is the average since the measurement began and leaves out bytes already
            // there at that point: starting at 1000 and reaching 5000 two seconds later gives 2000
            // B/s. The first message has no elapsed time and shows no rate.
            const double elapsed = now - rateStart_;
            const double rate =
                elapsed > 0 ? static_cast<double>(received - rateStartBytes_) / elapsed : 0.0;
            const int percent =
                total > 0 ? static_cast<int>(std::floor(100.0 * static_cast<double>(received) /
                                                        static_cast<double>(total)))
                          : 0;
            Progress(LoadingUI::GetLanStr("Download_Resource_Files") + " " +
                         DownloadLine(received, total, rate, options_.barWidth),
                     percent, total > 0 && received >= total);
            break;
        }
        case Message::Unzip: {
            const double fraction = number(0);
            if (lastStatus_ != "unzip") {
                EndLine();
                lastPercent_ = -1;
                phaseLogged_ = false;
            }
            lastStatus_ = "unzip";
            // Makes the next Download message start a new measurement even when its byte count is
            // not lower than the last one, as with a resumed package.
            rateStartBytes_ = -1;
            Progress(LoadingUI::GetLanStr("Decompressing_Files") + " " +
                         UnzipLine(fraction, options_.barWidth),
                     static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0)),
                     fraction >= 1.0);
            break;
        }
        case Message::CheckVersion:
            rateStartBytes_ = -1;
            Status(LoadingUI::GetLanStr("CheckVersion"));
            break;
        case Message::DownloadSucc:
            rateStartBytes_ = -1;
            Status(LoadingUI::GetLanStr("Downloaded"));
            break;
        case Message::Finish:
            Status(LoadingUI::GetLanStr("UpdateFinish"));
            break;
        default:
            break;
    }
}

// ---- dialogs ----

void TerminalMirror::DismissPending() {
    std::lock_guard lock(mutex_);
    // The worker holds its own reference to the pending dialog, so it can still read the flag
    // after pending_ is dropped.
    if (pending_) pending_->dismissed->store(true);
    pending_.reset();
}

void TerminalMirror::JoinFinished(bool all) {
    // A thread ends soon after its dialog is answered or given up; the ones still asking are
    // only waited for when the mirror goes.
    std::erase_if(workers_, [all](Worker& w) {
        if (!all && !w.done->load()) return false;
        // A thread must be joined before its Worker is erased, since destroying a joinable
        // std::thread terminates the process.
        if (w.thread.joinable()) w.thread.join();
        return true;
    });
}

void TerminalMirror::OnDialogShown(ConfirmDialog& dialog) {
    device::DialogRequest request;
    request.kind = dialog.IsOneButton() ? device::DialogKind::Submit : device::DialogKind::Confirm;
    request.title = dialog.title();
    request.message = dialog.message();
    request.confirmLabel = dialog.okCaption();
    request.cancelLabel = dialog.cancelCaption();
    request.closeLabel = dialog.okCaption();
    {
        // The same question again (a message repeated while its dialog is up) is not asked twice.
        std::lock_guard lock(mutex_);
        if (pending_ && SameDialog(pending_->request, request)) return;
    }
    DismissPending();
    EndLine();
    const std::string line = "[" + request.title + "] " + request.message;
    Write(line, false);
    engine::Log::WriteToFile(engine::LogType::Log, line);
    lastDialogText_ = request.message;

    auto pending = std::make_shared<Pending>();
    pending->id = ++dialogs_;
    if (device::Device* d = device::Device::Current())
        d->Dialogs().RecordShown("ConfirmDialog", pending->id, request);
    pending->request = request;
    pending->dismissed = std::make_shared<std::atomic<bool>>(false);
    pending->oneButton = dialog.IsOneButton();
    // Asked before the dialog is published in pending_, so Poll finds the answer already in place.
    if (options_.immediate) pending->answer = options_.immediate(request);
    {
        std::lock_guard lock(mutex_);
        pending->generation = ++generation_;
        pending_ = pending;
    }
    // No worker is needed, and the button is left to Poll, so it is not pressed inside the
    // dialog's own shown callback.
    if (pending->answer) return;
    JoinFinished(false);
    Resolver resolve = options_.resolver;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, pending, request, resolve, done] {
        // Called without the lock because it may block for long; Poll runs each frame and would
        // stall on the mutex.
        const device::DialogResolution answer = resolve(request, *pending->dismissed);
        {
            std::lock_guard lock(mutex_);
            // DismissPending sets the flag under the same mutex, so an answer that comes too late
            // is dropped.
            if (!pending->dismissed->load()) pending->answer = answer;
        }
        done->store(true);
    });
    workers_.push_back(Worker{std::move(worker), std::move(done)});
}

void TerminalMirror::Poll() {
    std::shared_ptr<Pending> ready;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) return;
        ConfirmDialog* dialog = ConfirmDialog::instance.Get();
        if (!dialog || !dialog->visible()) {
            // Closed by the app (DownloadUseWifi) before an answer came: nothing to press.
            pending_->dismissed->store(true);
            pending_.reset();
            return;
        }
        if (!pending_->answer) return;
        // An answer that is too early stays pending and is looked at again next frame.
        if (Paced(*pending_->answer) && AnswerNow() < nextAutomaticAt_) return;
        // Taken out so that the lock is released before the button is pressed: a press may bring
        // up the next dialog, and OnDialogShown locks the same mutex.
        ready = pending_;
        pending_.reset();
    }
    if (Paced(*ready->answer)) {
        ++automaticInARow_;
        // In a row of automatic answers the first is pressed at once, the second at least 1 s
        // later, the third 2 s after that, then 4 s, until progress resets the count.
        nextAutomaticAt_ = AnswerNow() + BackOff(automaticInARow_);
    } else {
        ProgressMade();
    }
    // Recorded and printed before the press, so the answer comes ahead of whatever the press sets
    // off.
    if (device::Device* d = device::Device::Current())
        d->Dialogs().RecordAnswer("ConfirmDialog", ready->id, ready->request, *ready->answer);
    ConfirmDialog* dialog = ConfirmDialog::instance.Get();
    const device::DialogAnswer answer = ready->answer->answer;
    // A one-button dialog has no choice to make, so closing it counts as pressing its button.
    const bool confirm = answer == device::DialogAnswer::Confirm ||
                         (ready->oneButton && answer == device::DialogAnswer::Close);
    const std::string line =
        std::string("[answer] ") + (confirm ? dialog->okCaption() : dialog->cancelCaption());
    Write(line, false);
    engine::Log::WriteToFile(engine::LogType::Log, line);
    if (confirm)
        dialog->PressOK();
    else if (ready->oneButton)
        dialog->PressClose();
    else
        dialog->PressCancel();
}

}  // namespace shell
