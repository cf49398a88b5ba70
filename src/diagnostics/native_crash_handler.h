#pragma once
// Reports of native crashes. Install() sets handlers for the fatal signals (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL) and keeps the last log lines in a ring of fixed slots (through the
// log stream's tap). A fatal signal then writes a small report into the folder: the signal,
// its code and address, the thread's name and id, a backtrace and the ring, using only calls
// that are safe inside a signal handler (open, write, rename, backtrace after a first call
// outside it). The report is written under a temporary name and renamed when complete, so a
// report file is always whole. The handler then hands the signal to whatever handled it before
// (the default: the process ends as it would have).
//
// On the next start Collect() reads the reports (the crash logger turns each into an
// "Exception" record and uploads it) and Remove() deletes one once it is taken in.
//
// The handler state is process-wide by nature: a signal handler reaches only static storage.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace shell {

class NativeCrashHandler {
  public:
    static constexpr std::size_t kRingLines = 32;
    static constexpr std::size_t kLineBytes = 240;
    static constexpr std::size_t kMaxFrames = 64;
    // Reports kept at most; Collect removes the oldest beyond it.
    static constexpr std::size_t kMaxReports = 8;
    static constexpr const char* kPrefix = "native-crash-";
    static constexpr const char* kSuffix = ".txt";

    // Installs (or moves to another folder, created here); false when the folder cannot be
    // made. The handlers run on an alternate stack of the installing thread, so a stack
    // overflow there is reported too.
    static bool Install(const std::filesystem::path& dir);
    // Puts the earlier handlers back and stops keeping log lines.
    static void Uninstall();
    static bool Installed();

    struct Report {
        std::string file;  // the file name inside the folder
        std::string message;
        std::string stackTrace;
    };
    // The complete reports in the folder, oldest first; unfinished temporary files are removed.
    static std::vector<Report> Collect(const std::filesystem::path& dir);
    static void Remove(const std::filesystem::path& dir, const std::string& file);

    // "SIGSEGV" ...; "signal N" for another.
    static std::string SignalName(int signal);
};

}  // namespace shell
