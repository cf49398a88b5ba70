#pragma once
// brakmor's command line. Parsing lives in its own source file because the option library's
// headers are slow to compile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brakmor {

struct CommandLine {
    std::filesystem::path package;
    std::filesystem::path home;  // empty: the default home
    std::string platform;        // empty: the device profile's
    std::filesystem::path device;
    std::filesystem::path deviceJournal;  // empty: the journal stays in memory
    std::int64_t frames = -1;             // negative: until quit
    double fixedDt = 0;                   // 0: real time at fps
    int fps = 60;
    std::string logLevel = "info";
    bool battleTest = false;
    std::vector<std::string> prefs;     // KEY=VALUE
    std::filesystem::path screenshot;   // empty: no picture
    std::int64_t screenshotFrame = -1;  // negative: the last frame
    std::filesystem::path input;        // empty: no input script
    bool reportLeaks = false;
    bool watch = false;
    bool console = false;
};

struct ParseOutcome {
    CommandLine commandLine;
    // Set when the program must end now (after --help, --version or a usage error).
    std::optional<int> exitCode;
};

ParseOutcome ParseCommandLine(int argc, char** argv);

}  // namespace brakmor
