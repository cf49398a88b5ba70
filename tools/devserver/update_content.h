#pragma once
// The development server's update side, as plain text in and out (the HTTP front in
// gateway_server.cpp only routes to it):
//   the client-version answer  {"MIN": n, "URL": "..."}
//   the update query answer    {"host", "current": {"resversion"}, "resources":
//   [{"file","size","md5"}]} package files              looked up by plain file name in the content
//   directory
//
// A content directory holds "update.json" and the package archives it names:
//   {"resversion": 2, "MIN": 100, "URL": "https://store.example/brakmor",
//    "resources": [{"file": "1to2.zip", "from": 1}]}
// "size" and "md5" of each package are worked out from its file when a query is answered.
// A package with "from" is listed only for clients whose resource version is at least
// "from" (a patch applies on top of that version); one without it is always listed. A client
// at or above "resversion" gets an empty list. Without a content directory the server
// announces version 1, no packages, "MIN" 0.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dev_faults.h"

namespace devserver {

class UpdateContent {
  public:
    // The directory is read on every answer, so it may be changed while the server runs.
    void SetDirectory(std::filesystem::path dir);
    std::filesystem::path Directory() const;

    // The answer to "?client=N".
    std::string ClientVersionAnswer(const DevFaults& faults) const;
    // The answer to the update query of a client at `clientResVersion`; `host` is the base
    // address of the package files. An unreadable update.json yields std::nullopt and *error.
    std::optional<std::string> QueryAnswer(int clientResVersion, const std::string& host,
                                           const DevFaults& faults, std::string* error) const;
    // The archive `name` names: a plain file name present in the directory, else std::nullopt.
    std::optional<std::filesystem::path> PackagePath(std::string_view name) const;

    // "bytes=FIRST-" or "bytes=FIRST-LAST" (one range). Anything else: std::nullopt.
    struct ByteRange {
        std::uint64_t first = 0;
        std::optional<std::uint64_t> last;
    };
    static std::optional<ByteRange> ParseRange(std::string_view header);

  private:
    mutable std::mutex mutex_;
    std::filesystem::path dir_;
};

}  // namespace devserver
