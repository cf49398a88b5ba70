#pragma once
// Helpers shared by every test executable: scratch directories, small file helpers, and a
// way to run a program (no shell) and capture what it printed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// gtest prints a parameterised suite's row (in ctest's test names and in failures) through
// PrintTo, and without one as raw bytes. A row that carries a `name` prints as that name:
// `using testsupport::PrintTo;` in the namespace of a test file's row structs lets them use it.
template <class Row>
requires requires(const Row& row) {
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "brakmor-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

  private:
    std::filesystem::path path_;
};

// Writes the bytes, creating missing parent directories; throws std::runtime_error on failure
// so a broken fixture stops the test at its cause.
void WriteFile(const std::filesystem::path& path, std::string_view content);
// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Changes the uncompressed size the central directory of the zip archive `zip` declares for
// `entry` (a damaged archive whose data still matches its CRC); throws std::runtime_error when
// the archive has no such entry.
void SetZipDeclaredSize(std::string& zip, std::string_view entry, std::uint32_t size);

// The test-mode marker file name the test packages (and the demo) name in config/shell.json
// ("markerFileName"). Without it in the home's files/ a run is a player's device: its log keeps
// errors only.
inline constexpr const char* kTestDeviceMarker = "lanternquiver";
// Puts the marker into the home's persistent data directory.
void MarkTestDevice(const std::filesystem::path& home);

struct ProcessResult {
    int exitCode = -1;      // the exit status when the program exited normally, else -1
    int termSignal = 0;     // the signal that ended it, else 0
    bool timedOut = false;  // it ran past the time limit and was killed
    std::string out;        // everything written to stdout
    std::string err;        // everything written to stderr

    bool Exited(int code = 0) const { return termSignal == 0 && !timedOut && exitCode == code; }
};

struct ProcessOptions {
    // Variables set (or overridden) for the child on top of the current environment.
    std::map<std::string, std::string> env;
    // Start from an empty environment instead of the current one.
    bool clearEnv = false;
    std::optional<std::filesystem::path> workingDir;
    std::string stdinData;
    std::chrono::milliseconds timeout{60000};
};

// Runs argv[0] (searched on PATH when it has no slash) with the given arguments, in its own
// process group; the whole group is killed with SIGKILL when the time limit passes.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Shorthand for the common case of only extra environment variables and a time limit.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout);

}  // namespace testsupport
