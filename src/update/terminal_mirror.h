#pragma once
// The loading screen on the terminal, for headless runs: the status line and a progress bar
// (bytes, rate and time left while downloading; percent while unpacking), redrawn in place
// with '\r' on a terminal and written as plain lines otherwise (throttled: on each whole
// percent, at most a few lines a second). It also answers the confirm dialog whenever one is
// shown: through the device's dialog chain (the profile's scripted answers, the terminal
// prompt when standard input is one, the profile's default answer, cancel unless set), so a
// profile answers the native dialogs and the confirm dialog alike.
//
// A scripted answer is taken at once; otherwise the answer is looked for on a thread of its own
// (a prompt may wait for the player). Either way it is applied on the main thread at the next
// frame start, by pressing the dialog's button as a player would. A dialog replaced by another
// one or closed in the meantime drops its pending answer; shown again with the same texts, it
// keeps the question already asked.
//
// Answers nobody typed (the profile's scripted or default ones) come ever further apart while
// the update makes no progress: after the first, each waits 1, 2, 4 ... up to 30 seconds of the
// engine's clock (unless the profile holds every answer back by a delay of its own), so an
// unattended device that confirms every failure does not hammer the servers. The terminal
// prompt answers when the player does.
//
// Every dialog and answer goes into the device journal (class "ConfirmDialog", with the side
// that answered) and, like the status lines, into the log file.
//
// Main thread only, apart from the answer threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/handle.h"
#include "core/event_handler.h"
#include "device/dialog_request.h"
#include "update/message_struct.h"

namespace engine {
class Runtime;
}

namespace shell {

class ConfirmDialog;
class EventManager;

class TerminalMirror {
  public:
    using Clock = std::function<double()>;  // seconds, monotonic
    // Answers a dialog request off the main thread; the default asks the device.
    using Resolver = std::function<device::DialogResolution(const device::DialogRequest&,
                                                            const std::atomic<bool>&)>;

    struct Options {
        std::FILE* out = stderr;
        // Redraw in place; nullopt: when `out` is a terminal.
        std::optional<bool> inPlace;
        Clock clock;        // default: the steady clock
        Resolver resolver;  // default: device::Device::Current()->Dialogs().Resolve, else cancel
        // An answer known at once, without waiting (default: the device profile's scripted
        // answers); nullopt leaves the dialog to `resolver`.
        std::function<std::optional<device::DialogResolution>(const device::DialogRequest&)>
            immediate;
        // The clock of the pause between automatic answers, in seconds; default: the engine's
        // real time since start-up (virtual under a fixed clock), the steady clock without a
        // runtime.
        Clock answerClock;
        int barWidth = 24;
        // Least seconds between two plain progress lines (the last one always shows).
        double plainInterval = 0.5;
        // Least seconds between two in-place redraws of the same percent.
        double redrawInterval = 0.1;
    };

    TerminalMirror() : TerminalMirror(Options()) {}
    explicit TerminalMirror(Options options);
    // Dismisses a pending answer and waits for its thread; unhooks the dialog presenter.
    ~TerminalMirror();
    TerminalMirror(const TerminalMirror&) = delete;
    TerminalMirror& operator=(const TerminalMirror&) = delete;

    // Hooks into the frame loop: subscribes to the update event as soon as the event manager
    // exists and applies dialog answers at frame starts. The mirror must outlive the frames.
    void AttachTo(engine::Runtime& runtime);
    // Subscribes to the update event of `events` (AttachTo does it by itself).
    void Subscribe(EventManager& events);

    // One update message.
    void OnMessage(const MessageStruct& msg);
    // The confirm dialog was shown (ConfirmDialog::onShown).
    void OnDialogShown(ConfirmDialog& dialog);
    // Applies answers that have arrived; AttachTo calls it at every frame start.
    void Poll();
    // Ends an in-place line so later output starts on a line of its own.
    void EndLine();

    // Formatting, shared with the tests.
    static std::string FormatBytes(std::int64_t bytes);    // "512 B", "1.50 KiB", "4.10 MiB"
    static std::string FormatRate(double bytesPerSecond);  // "1.20 MiB/s"
    static std::string FormatDuration(double seconds);     // "0:07", "12:03", "1:02:03"
    static std::string Bar(double fraction, int width);    // "[######------]"
    static std::string DownloadLine(std::int64_t received, std::int64_t total,
                                    double bytesPerSecond, int barWidth);
    static std::string UnzipLine(double fraction, int barWidth);

    // What the mirror wrote, line by line as a plain log would show it (the tests read it).
    std::size_t LinesWritten() const { return lines_; }
    // The stream it writes to and the text of the last dialog it showed there.
    std::FILE* Out() const { return options_.out; }
    const std::string& LastDialogText() const { return lastDialogText_; }

    // The pause before the automatic answer that follows `given` automatic answers in a row.
    static double BackOff(int given);

  private:
    struct Pending {
        std::uint64_t generation = 0;
        std::uint64_t id = 0;  // the dialog's number in the journal
        device::DialogRequest request;
        std::shared_ptr<std::atomic<bool>> dismissed;
        std::optional<device::DialogResolution> answer;
        bool oneButton = false;
    };

    void Status(const std::string& text);
    void Progress(const std::string& line, int percent, bool last);
    void Write(const std::string& line, bool inPlace);
    double Now() const;
    double AnswerNow() const;
    // True for answers nobody typed, which wait for the back-off.
    bool Paced(const device::DialogResolution& answer) const;
    void ProgressMade();
    void DismissPending();
    void JoinFinished(bool all);

    Options options_;
    bool inPlace_ = false;
    // Set while a progress line redrawn in place waits for its end; log lines from any thread
    // end it first (see the console hook), so it is atomic.
    std::atomic<bool> lineOpen_{false};
    std::size_t lines_ = 0;
    int lastPercent_ = -1;
    // The current phase's first progress line is in the log file.
    bool phaseLogged_ = false;
    double lastWrite_ = -1e9;
    std::string lastStatus_;
    // Download rate: the first sample of the current package.
    double rateStart_ = 0;
    std::int64_t rateStartBytes_ = -1;
    std::int64_t lastReceived_ = -1;

    base::Handle<EventManager> events_;
    EventHandler handler_;

    std::string lastDialogText_;
    std::uint64_t dialogs_ = 0;
    // Automatic answers given since the update last made progress, and when the next may be.
    int automaticInARow_ = 0;
    double nextAutomaticAt_ = 0;

    std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Pending> pending_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

}  // namespace shell
