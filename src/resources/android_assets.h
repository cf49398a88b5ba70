#pragma once
// Files inside the installed package's assets, by a path relative to assets/ ("data/x.txt").
// On a phone these are Android assets; here they are read through the current App's package
// (a directory or a zip file).
//
// Entry names are matched exactly first; when that misses, letter case is ignored, because the
// resolver asks for lower-cased names while a package made on the desktop may keep the script
// names as written ("lua64/Main.lua"). A path that climbs out with ".." never matches.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace shell {

class AndroidAssets {
  public:
    static bool FileExists(std::string_view path);
    // The file's length, 0 when it cannot be opened.
    static std::int64_t GetFileSize(std::string_view path);
    // The whole file, or nothing when it cannot be opened.
    static std::optional<base::Bytes> ReadAllBytes(std::string_view path);

    // The package entry ("assets/<path>") the path resolves to, or nothing.
    static std::optional<std::string> ResolveEntry(std::string_view path);

    // The package carries no expansion file.
    static bool ObbExists() { return true; }
    static void InitObb(int mainVersion, int patchVersion) {
        (void)mainVersion;
        (void)patchVersion;
    }
};

}  // namespace shell
