/*
 * Turns argv into a ParseOutcome: CLI11 writes straight into the CommandLine fields bound to each
 * option, and the small validators refuse a bad value with a message of one style. Rules that span
 * two options or look inside the collected --pref list are checked after the parse, and only while
 * no exit code is set. Help and version go to stdout with code 0, usage errors to stderr with code
 * 2; an exitCode left unset tells main to go on. Paths are only checked for being non-empty here.
 */
#include "command_line.h"

#include <cstdio>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#ifndef BRAKMOR_DEFAULT_PACKAGE
// Used when the build defines no package path. It is relative, so it is then looked up from the
// current directory.
#define BRAKMOR_DEFAULT_PACKAGE "demo/package"
#endif
#ifndef BRAKMOR_VERSION
#define BRAKMOR_VERSION "0.0.0"
#endif

namespace brakmor {
namespace {

// The library's own checks print the type's limits or its own wording; these say, in one style
// for every option, what the option wants and what it got.
CLI::Validator WholeNumber(long long min, std::optional<long long> max = std::nullopt) {
    // Built once and captured by value, because the validator outlives this call. WholeNumber(0,
    // 10000) words it as "a whole number from 0 to 10000", WholeNumber(1) as "a whole number of 1
    // or more".
    const std::string wanted =
        max ? "a whole number from " + std::to_string(min) + " to " + std::to_string(*max)
            : "a whole number of " + std::to_string(min) + " or more";
    // CLI11 takes an empty string from the check as success and anything else as the error text.
    // The last argument is the type shown beside the option in --help.
    return CLI::Validator(
        [min, max, wanted](std::string& text) -> std::string {
            // std::stoll throws both for text without a number and for one too large for long
            // long; either way control falls through to the same message.
            try {
                std::size_t used = 0;
                long long v = std::stoll(text, &used);
                // Comparing used with the size refuses trailing characters: "12abc" stops after 2
                // of 5, "2.5" after 1 of 3.
                if (used == text.size() && v >= min && (!max || v <= *max)) return {};
            } catch (...) {
            }
            return "must be " + wanted + ", got \"" + text + "\"";
        },
        max ? "N" : "N>=" + std::to_string(min));
}

// An empty path would silently mean the default, which is not what was asked for.
CLI::Validator NonEmptyPath() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return text.empty() ? "must name a path, got \"\"" : std::string();
        },
        "PATH");
}

// Zero has to be refused, since fixedDt == 0 is how CommandLine says "real time". "0.02" passes;
// "0", "11" and "0.02s" do not, and neither does "nan", because it fails every comparison.
CLI::Validator PositiveSeconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                std::size_t used = 0;
                double v = std::stod(text, &used);
                if (used == text.size() && v > 0 && v <= 10) return {};
            } catch (...) {
            }
            return "must be seconds above 0 (at most 10), got \"" + text + "\"";
        },
        "S>0");
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, char** argv) {
    ParseOutcome outcome;
    // The options below keep references to these fields, so outcome is declared before app and
    // outlives it.
    CommandLine& cl = outcome.commandLine;
    // Has to come before the --package option is added: capture_default_str() copies the value the
    // field holds at that moment into the help text.
    cl.package = BRAKMOR_DEFAULT_PACKAGE;

    CLI::App app{
        "brakmor: the native client shell of the Brakmor game. Boots the installed package,\n"
        "keeps its resources current, runs its Lua scripts and talks to the game servers,\n"
        "headless, on a virtual (--fixed-dt) or real-time clock.",
        "brakmor"};
    // Registers the flag; the text printed for it comes from the CallForVersion handler below,
    // which uses the same macro.
    app.set_version_flag("--version", std::string("brakmor ") + BRAKMOR_VERSION);
    app.add_option("--package", cl.package,
                   "installed package: a directory or a zip file (default: the demo package of "
                   "the build tree)")
        ->check(NonEmptyPath())
        ->capture_default_str();
    app.add_option("--home", cl.home,
                   "application home holding files/, prefs/ and logs/ "
                   "(default: $XDG_DATA_HOME/brakmor, else ~/.local/share/brakmor)")
        ->check(NonEmptyPath());
    // The match is exact, so "Android" is refused. Without the option the string stays empty and
    // main leaves the platform unset.
    app.add_option("--platform", cl.platform,
                   "platform to report (default: the device profile's, else android)")
        ->check(CLI::IsMember({"android", "ios", "editor", "linux"}));
    app.add_option("--device", cl.device, "device profile (JSON; see docs/device-profile.md)")
        ->check(NonEmptyPath());
    app.add_option("--device-journal", cl.deviceJournal,
                   "write every call to the stand-in device (host classes, permissions, native "
                   "and confirm dialogs with their answers) as JSON lines to this file")
        ->check(NonEmptyPath());
    // Zero is a valid count. The field's -1, run until quit, can only come from leaving the option
    // out, since a typed -1 is refused.
    app.add_option("--frames", cl.frames, "quit after N frames (default: run until quit)")
        ->check(WholeNumber(0));
    // A value here makes main choose the fixed clock, and --fps is then not used.
    app.add_option("--fixed-dt", cl.fixedDt,
                   "virtual clock: advance S seconds per frame without sleeping (deterministic)")
        ->check(PositiveSeconds());
    // The upper bound also keeps the number well within the int field.
    app.add_option("--fps", cl.fps, "real-time clock: frames per second (default 60; 0: no limit)")
        ->check(WholeNumber(0, 10000))
        ->capture_default_str();
    app.add_option("--log-level", cl.logLevel, "console threshold: info, warning, error or off")
        ->check(CLI::IsMember({"info", "warning", "error", "off"}))
        ->capture_default_str();
    app.add_flag(
        "--battle-test", cl.battleTest,
        "start with the battle-test start component (MainBattleTest) instead of Main: "
        "no update, scripts read first from <package>/../../CfgData, and Main.lua's "
        "global MainBattleTest is called instead of Main, with IsTest set (a developer mode "
        "for running battles on local configuration data)");
    // Each use appends to the vector, and main applies the entries in that order, so for a
    // repeated key the later value is set last. The KEY=VALUE shape is checked after the parse.
    app.add_option("--pref", cl.prefs,
                   "set a settings store value before start, KEY=VALUE (an int, a float or a "
                   "string by its look); repeatable");
    app.add_option("--screenshot", cl.screenshot,
                   "write a PNG picture of the screen (the device profile's size) to this file")
        ->check(NonEmptyPath());
    // Starts at 1 because main treats any value not above 0 as "the last frame".
    app.add_option("--screenshot-frame", cl.screenshotFrame,
                   "the frame the --screenshot picture shows, counted from 1 (default: the last)")
        ->check(WholeNumber(1));
    app.add_option("--input", cl.input,
                   "replay pointer and key input from a JSON list of events "
                   "({\"frame\" or \"time\", \"type\": down/move/up/tap/scroll/key/back, \"x\", "
                   "\"y\"}; see docs/input-script.md)")
        ->check(NonEmptyPath());
    app.add_flag("--report-leaks", cl.reportLeaks,
                 "at quit, print on stdout what holds memory (bundles and who holds them, assets, "
                 "engine objects held by scripts, routines, timers), then what is still held "
                 "after the scene unload: the leaks");
    app.add_flag("--watch", cl.watch,
                 "restart the Lua VM and run the entry again when a script file it read changes "
                 "(a file that does not compile is reported and the running scripts stay); with "
                 "--battle-test for scripts without a server");
    app.add_flag("--console", cl.console,
                 "run Lua statements from stdin between frames and print their results; :tree "
                 "prints the scene tree, :quit quits, :help says so (dialogs are then answered "
                 "from the device profile)");
    // The exit statuses listed at the end are produced partly below and partly in main, so a
    // change there needs one here too. The "six seconds" in the example is 300 frames of 0.02 s.
    app.footer(
        "Examples:\n"
        "  brakmor                                  run the demo package in real time (its "
        "version\n"
        "                                           check needs brakmor-devserver: see make demo)\n"
        "  brakmor --fixed-dt 0.02 --frames 300     at most six seconds of virtual time; without\n"
        "                                           brakmor-devserver the version check fails\n"
        "                                           and its dialog ends the run (status 3)\n"
        "  brakmor --package game.zip --home /tmp/h --device phone.json\n"
        "  brakmor --platform ios --log-level warning --pref default_lan=5\n"
        "  brakmor --fixed-dt 0.02 --frames 120 --screenshot shot.png --screenshot-frame 60\n"
        "  brakmor --input drag.json                replay pointer and key input (a drag, "
        "back)\n"
        "  brakmor --battle-test --watch --console  edit scripts under a running program and\n"
        "                                           poke at them from the terminal\n"
        "  brakmor --fixed-dt 0.02 --frames 600 --report-leaks   what is still held at quit\n"
        "\n"
        "Ctrl-C quits cleanly (quit hooks run, settings saved); a second Ctrl-C exits at once.\n"
        "Headless, the loading screen is mirrored on the terminal (status, progress bar), and\n"
        "its confirm dialogs are asked there when standard input is a terminal, otherwise\n"
        "answered from the device profile's dialog answers (default: cancel).\n"
        "\n"
        "--screenshot draws what the screen shows (canvases, panels, the GUI overlay) with the\n"
        "software rasterizer; a relative path is taken from the current directory.\n"
        "\n"
        "The full log needs a test device: the marker file the package names (markerFileName in\n"
        "config/shell.json) in the home's files/; without it the log keeps errors only. Errors\n"
        "are uploaded to the package's error-collection endpoint; what could not be sent, and\n"
        "reports of native crashes, wait in the home's crash/ for the next start.\n"
        "\n"
        "Exit status: 0 after a quit, 1 when the program stops on an error or the screenshot\n"
        "could not be written, 2 when start-up fails or the command line is wrong, 3 when the\n"
        "player cancels an update dialog (the dialog's text is printed on stderr as the reason).");

    // CLI11 reports --help and --version by throwing, and both types derive from ParseError. Their
    // handlers must stay ahead of the general one, or asking for help would print an error and end
    // with 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        outcome.exitCode = 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("brakmor %s\n", BRAKMOR_VERSION);
        outcome.exitCode = 0;
    } catch (const CLI::ParseError& e) {
        // what() already carries the option's name before the validator's text, for example:
        // --frames: must be a whole number of 0 or more, got "x".
        std::fprintf(stderr, "brakmor: %s (see --help)\n", e.what());
        outcome.exitCode = 2;
    }
    // This asks whether a code is set, not whether it is 0: after --help the optional holds 0 and
    // the check is skipped. A negative screenshotFrame means the option was not given.
    if (!outcome.exitCode && cl.screenshotFrame >= 0 && cl.screenshot.empty()) {
        std::fputs("brakmor: --screenshot-frame needs --screenshot (see --help)\n", stderr);
        outcome.exitCode = 2;
    }
    for (const std::string& pref : cl.prefs) {
        // Stops at the first bad entry, and skips the loop's work altogether when the program is
        // ending anyway.
        if (outcome.exitCode) break;
        // front() is only reached once a '=' was found, so the string is not empty there. "k" and
        // "=5" are refused, "k=" passes with an empty value. ApplyPref in main splits at the first
        // '=' and relies on this check having found one.
        if (pref.find('=') == std::string::npos || pref.front() == '=') {
            std::fprintf(stderr, "brakmor: --pref takes KEY=VALUE, got \"%s\" (see --help)\n",
                         pref.c_str());
            outcome.exitCode = 2;
        }
    }
    return outcome;
}

}  // namespace brakmor
