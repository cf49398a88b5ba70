// brakmor: boots the installed package on the engine layer and runs the frame loop until the
// scripts quit, --frames runs out, or Ctrl-C.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boot/script_start.h"
#include "boot/start_up.h"
#include "command_line.h"
#include "device/device.h"
#include "diagnostics/memory_report.h"
#include "diagnostics/script_console.h"
#include "diagnostics/script_watcher.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/raster/screen_capture.h"
#include "engine/runtime.h"
#include "engine/ui/input_script.h"
#include "update/default_confirm_dialog.h"
#include "update/loading_ui.h"
#include "update/terminal_mirror.h"

#ifndef BRAKMOR_VERSION
#define BRAKMOR_VERSION "0.0.0"
#endif

namespace {

volatile sig_atomic_t g_interrupts = 0;

void OnInterrupt(int) {
    // The first signal only raises the flag the frame loop polls; a second one means the
    // user does not want to wait for the clean quit.
    if (g_interrupts > 0) {
        static const char kMsg[] = "brakmor: interrupted again, exiting at once\n";
        ssize_t ignored = ::write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
        (void)ignored;
        ::_exit(130);
    }
    g_interrupts = 1;
}

// The loading screen's mirror goes where a person is watching: stderr, else stdout when only
// that one is a terminal; into a file or pipe it writes plain lines.
std::FILE* MirrorStream() {
    if (::isatty(STDERR_FILENO)) return stderr;
    if (::isatty(STDOUT_FILENO)) return stdout;
    return stderr;
}

void InstallInterruptHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// "KEY=VALUE": an int when the value reads as one, else a float, else a string.
void ApplyPref(engine::Settings& settings, const std::string& pref) {
    auto eq = pref.find('=');
    std::string key = pref.substr(0, eq);
    std::string value = pref.substr(eq + 1);
    const char* begin = value.data();
    const char* end = begin + value.size();
    int i = 0;
    if (auto [p, ec] = std::from_chars(begin, end, i);
        ec == std::errc() && p == end && !value.empty()) {
        settings.SetInt(key, i);
        return;
    }
    char* stop = nullptr;
    float f = std::strtof(value.c_str(), &stop);
    if (!value.empty() && stop == value.c_str() + value.size() &&
        value.find_first_of(".eE") != std::string::npos) {
        settings.SetFloat(key, f);
        return;
    }
    settings.SetString(key, value);
}

void PrintReport(const char* title, const std::vector<std::string>& lines) {
    std::printf("%s\n", title);
    for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = brakmor::ParseCommandLine(argc, argv);
    if (parsed.exitCode) return *parsed.exitCode;
    const brakmor::CommandLine& cl = parsed.commandLine;

    engine::Log::SetConsoleLevel(
        engine::Log::ParseLevel(cl.logLevel).value_or(engine::LogLevel::Info));
    InstallInterruptHandlers();

    engine::AppOptions options;
    options.packagePath = cl.package;
    options.home = cl.home;
    options.deviceProfile = cl.device;
    if (!cl.platform.empty()) options.platform = engine::App::ParsePlatform(cl.platform);
    options.battleTest = cl.battleTest;

    try {
        // A picture that could not be written at the end is a start-up fault, not a late one.
        const std::filesystem::path screenshot =
            cl.screenshot.empty() ? cl.screenshot : std::filesystem::absolute(cl.screenshot);
        if (!screenshot.empty()) {
            if (std::string why = engine::ScreenCapture::CheckTarget(screenshot); !why.empty())
                throw engine::StartUpError("cannot write the screenshot " + screenshot.string() +
                                           ": " + why);
        }
        engine::App app(options);
        // Without its resource folder nothing can start: the scripts live there.
        if (app.Package().List("assets/data", true).empty())
            throw engine::StartUpError(app.DataPath() +
                                       " is not an installed package: nothing in assets/data/");
        for (const std::string& pref : cl.prefs) ApplyPref(app.Settings(), pref);

        engine::RuntimeOptions runtimeOptions;
        if (cl.fixedDt > 0) {
            runtimeOptions.clock = engine::ClockMode::Fixed;
            runtimeOptions.fixedDt = cl.fixedDt;
        } else {
            runtimeOptions.clock = engine::ClockMode::RealTime;
            runtimeOptions.targetFps = cl.fps;
        }
        engine::Runtime runtime(runtimeOptions);
        // Before the App's own input step, so a script's events count in the frame they name.
        if (!cl.input.empty()) {
            auto script = engine::InputScript::Load(cl.input);
            if (!script) throw engine::StartUpError(script.Error());
            script->DropOffScreen(app.Screen().Width(), app.Screen().Height());
            engine::InputScriptPlayer::AttachTo(
                runtime, std::make_shared<engine::InputScriptPlayer>(std::move(script).Value(),
                                                                     app.Input()));
        }
        app.AttachTo(runtime);
        // The device stand-in goes before the runtime, so its threads stop first. The console
        // owns standard input, so dialogs are then not asked there.
        device::DeviceOptions deviceOptions;
        if (cl.console) deviceOptions.terminalDialogs = false;
        device::Device phone(app, deviceOptions);
        if (!cl.deviceJournal.empty()) {
            std::string error;
            if (!phone.OpenJournalFile(cl.deviceJournal, &error)) throw engine::StartUpError(error);
        }
        phone.AttachTo(runtime);
        // After the device, so a dialog prompt still waiting is given up before the device goes.
        shell::TerminalMirror::Options mirrorOptions;
        mirrorOptions.out = MirrorStream();
        shell::TerminalMirror mirror(mirrorOptions);
        mirror.AttachTo(runtime);
        std::optional<shell::ScriptWatcher> watcher;
        if (cl.watch) {
            shell::ScriptWatcher::Options watchOptions;
            watchOptions.restart = [] { return shell::ScriptStart::RerunLastEntry(); };
            watcher.emplace(watchOptions);
            watcher->AttachTo(runtime);
        }
        std::optional<shell::ScriptConsole> console;
        if (cl.console) {
            shell::ScriptConsole::Options consoleOptions;
            consoleOptions.beforeOutput = [&mirror] { mirror.EndLine(); };
            consoleOptions.quit = [&app] { app.Quit(); };
            console.emplace(consoleOptions);
            console->AttachTo(runtime);
        }
        bool interruptSeen = false;
        runtime.AddFrameStartListener([&] {
            if (g_interrupts > 0 && !interruptSeen) {
                interruptSeen = true;
                engine::Log::Info("Interrupted: quitting (Ctrl-C again exits at once)");
                app.Quit();
            }
        });

        engine::Log::Info(std::string("brakmor ") + BRAKMOR_VERSION + " started: package " +
                          app.DataPath() + ", home " + app.Home().Root().string() + ", platform " +
                          engine::App::PlatformName(app.GetPlatform()));
        shell::InstallCrashReports(app);
        shell::InstallStartComponents(app);
        shell::LoadingUI::RegisterClass();
        app.LoadFirstScene(runtime);
        // The engine's bare first scene carries no dialog; the update's prompts need one.
        if (app.Package().FirstScene().empty()) shell::DefaultConfirmDialog::Install();
        bool screenshotTaken = false;
        bool screenshotFailed = false;
        if (!screenshot.empty() && cl.screenshotFrame > 0) {
            runtime.AddFrameEndListener([&] {
                if (screenshotTaken || runtime.GetClock().FrameCount() != cl.screenshotFrame)
                    return;
                screenshotTaken = true;
                screenshotFailed = !engine::ScreenCapture::Write(runtime, screenshot);
            });
        }
        std::int64_t frames = runtime.Run(cl.frames);
        if (!screenshot.empty() && !screenshotTaken) {
            if (cl.screenshotFrame > 0) {
                engine::Log::Error("No screenshot written: the run ended after " +
                                   std::to_string(frames) + " frames, before frame " +
                                   std::to_string(cl.screenshotFrame));
                screenshotFailed = true;
            } else {
                screenshotFailed = !engine::ScreenCapture::Write(runtime, screenshot);
            }
        }
        if (cl.reportLeaks) PrintReport("Memory at quit:", shell::MemoryReport::Take(true).Lines());
        // Quit hooks (OnApplicationQuit) run here when --frames ended the run; after a quit
        // they already ran and this only tears the scenes down.
        runtime.Shutdown();
        if (cl.reportLeaks) {
            const auto leaks = shell::MemoryReport::Take(true).LeakLines();
            PrintReport(leaks.empty() ? "Leaks (still held after the scene unload): none"
                                      : "Leaks (still held after the scene unload):",
                        leaks);
        }
        app.Shutdown();
        // The game's switch of its log ends with the game; these lines are the program's.
        engine::Log::SetEnabled(true);
        engine::Log::Info("brakmor quit after " + std::to_string(frames) + " frames");
        mirror.EndLine();
        engine::Log::Flush();
        if (!shell::LoadingUI::quitReason.empty()) {
            // The mirror has just shown the dialog's text on stderr: not twice.
            if (mirror.Out() == stderr && mirror.LastDialogText() == shell::LoadingUI::quitReason)
                std::fputs("brakmor: update cancelled at the dialog above\n", stderr);
            else
                std::fprintf(stderr, "brakmor: update cancelled: %s\n",
                             shell::LoadingUI::quitReason.c_str());
            return shell::LoadingUI::kCancelExitStatus;
        }
        return screenshotFailed ? 1 : 0;
    } catch (const engine::StartUpError& e) {
        engine::Log::Flush();
        std::fprintf(stderr, "brakmor: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        // Faults inside frames are reported by the frame loop; this is one outside them.
        engine::Log::Exception(std::string("brakmor stopped: ") + e.what());
        engine::Log::Flush();
        return 1;
    }
}
