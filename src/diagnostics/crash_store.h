#pragma once
// The error reports that could not be delivered (no network, the endpoint down, a quit before
// the upload finished), kept in the application home for the next start. One JSON file,
// replaced atomically on every save, so a process killed at any point leaves either the old
// list or the new one, never a torn file. Bounded: the newest kMaxReports are kept, the oldest
// go first. A damaged file (it cannot have come from a save) is set aside with a warning and
// the store starts empty.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"

namespace shell {

class CrashStore {
  public:
    static constexpr const char* kFileName = "pending.json";
    static constexpr const char* kDamagedSuffix = ".damaged";
    static constexpr std::size_t kMaxReports = 32;
    // A bigger file is not one we wrote (kMaxReports records of at most the record cap).
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    struct Report {
        // The upload body as captured: "game", "version", "error", "server", "userid".
        base::Json body;
        // The native crash report it was made from, if any, so that report is taken once.
        std::string crashFile;
    };

    explicit CrashStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path File() const { return dir_ / kFileName; }

    // The kept reports, oldest first; empty when there is no file.
    std::vector<Report> Load() const;
    // Replaces the file with `reports` (oldest first), keeping the newest kMaxReports; an
    // empty list removes the file. Returns false, with a warning line, when it cannot write;
    // `dropped` counts the reports left out for the bound.
    bool Save(const std::vector<Report>& reports, std::size_t* dropped = nullptr) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace shell
