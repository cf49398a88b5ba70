#pragma once
// brakmor-pack patch: the update package between two installed packages (or two resource
// folders): a zip of every file of the new resource folder that is new or changed, named
// relative to the resource folder, the form the update job unpacks into the data directory.
// Files only the old one has are reported; an update package cannot delete them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace pack {

struct PatchReport {
    std::vector<std::string> files;    // in the patch, sorted
    std::vector<std::string> removed;  // only in the old folder
    std::uint64_t size = 0;            // bytes of the zip
    std::string md5;                   // of the zip, lower-case hexadecimal
};

class PatchMaker {
  public:
    // The resource folder of a package (<dir>/assets/data) when it has one, else dir itself.
    static std::filesystem::path DataRoot(const std::filesystem::path& dir);
    static base::Result<PatchReport> Make(const std::filesystem::path& oldDir,
                                          const std::filesystem::path& newDir,
                                          const std::filesystem::path& outZip);
};

}  // namespace pack
