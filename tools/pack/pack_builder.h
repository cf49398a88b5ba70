#pragma once
// brakmor-pack build: turns a source tree (docs/packaging.md) into an installed package laid out
// like an Android package: assets/data/ (scripts under lua64/, bundles, the manifest bundle
// "data", loose data files, res/version.txt), resources/ and config/shell.json. Every input is
// checked the way the shell will read it, so a bad tree fails here with a line naming the file
// instead of at run time. The output is reproducible: the same tree gives the same bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pack {

struct BuildOptions {
    // Overrides the source tree's version.txt.
    std::optional<int> resVersion;
    // A folder of the bridge's support scripts, copied to assets/data/lua64/bridge/.
    std::filesystem::path bridgeDir;
    // Font files (TrueType, OpenType, collections) added to the built-in fonts,
    // resources/fonts/<file name>, as if the tree held them there.
    std::vector<std::filesystem::path> fonts;
};

struct BuildReport {
    int scripts = 0;
    int bundles = 0;  // without the manifest bundle
    int assets = 0;
    int sceneBundles = 0;
    int dataFiles = 0;
    int resources = 0;
    int resVersion = 1;
    std::vector<std::string> warnings;
};

class PackBuilder {
  public:
    // A file the tool leaves in every package it writes, so a later build may replace the
    // folder without risk of wiping something else.
    static constexpr const char* kMarkerFile = ".brakmor-pack";

    PackBuilder(std::filesystem::path source, std::filesystem::path out, BuildOptions options = {});
    // Every fault found is listed in the error, one per line.
    base::Result<BuildReport> Build();

  private:
    struct Impl;
    std::filesystem::path source_;
    std::filesystem::path out_;
    BuildOptions options_;
};

}  // namespace pack
