#pragma once
// What the file-reading fuzz targets share: a quiet log, a scratch directory of the process's
// own (removed at exit) and a check that stops the run with a message.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "engine/log.h"

namespace fuzzsupport {

// Every parser logs its refusals; at thousands of runs a second that is noise, so the console
// stays silent unless BRAKMOR_FUZZ_LOG is set (to look at what a crashing input logs).
inline void QuietLog() {
    static const bool once = [] {
        if (!std::getenv("BRAKMOR_FUZZ_LOG")) engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)once;
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void Check(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// True for a message carrying a JSON library exception that is not the parser's verdict on the
// text (a syntax error, a number too large to hold): a reader that took a value of the wrong
// type or range without checking it first. Messages quote the input, so an input that itself
// holds the library's marker proves nothing.
inline bool UncheckedJsonRead(std::string_view message, std::string_view input) {
    constexpr std::string_view kMarker = "[json.exception.";
    if (input.find(kMarker.substr(1, 14)) != std::string_view::npos) return false;
    for (auto at = message.find(kMarker); at != std::string_view::npos;
         at = message.find(kMarker, at + 1)) {
        const std::string_view rest = message.substr(at + kMarker.size());
        if (rest.rfind("parse_error.", 0) != 0 && rest.rfind("out_of_range.406", 0) != 0)
            return true;
    }
    return false;
}

class ScratchDir {
  public:
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brakmor-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One scratch directory per process, made on first use.
inline const std::filesystem::path& Scratch() {
    static ScratchDir dir;
    return dir.Path();
}

inline void WriteFile(const std::filesystem::path& file, std::string_view data) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) Fail("cannot write " + file.string());
}

// Removes everything inside `dir` but the directory itself.
inline void Empty(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        std::filesystem::remove_all(it->path(), ec);
}

}  // namespace fuzzsupport
