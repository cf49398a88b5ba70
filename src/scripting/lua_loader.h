#pragma once
// The script loader: the one file reader of every VM the Lua manager makes. Lookup order for a
// script name (as `require`, DoFile or dofile ask for it; module dots already turned into
// slashes):
//
//   1. a downloaded copy: "<persistent data>/data/lua64/<name, lower-cased>.lua" ("lua/" on a
//      32-bit process), or, while the battle test runs, "<data path>/../../CfgData/<name,
//      lower-cased>.lua"; an absolute name is taken as is, lower-cased;
//   2. each search pattern in order ("Lua64/?.lua", "Lua64/bridge/?.lua" ...) with "?" replaced
//      by the name as given, through the resource path resolver (LoadManager, source Auto);
//      an absolute name is read as it is, with ".lua" appended when missing;
//   3. the built-in copy of the bridge's support scripts, so a package that does not carry the
//      support folder still starts (a copy in the package or the downloaded data wins).
//
// Scripts that come from outside the installed package (every downloaded copy, the battle-test
// folder, absolute names, and search hits the resolver takes from the downloaded data) are
// loaded as text only: precompiled bytecode there cannot be checked before it runs, so such a
// file is refused with an error naming it. Once a VM holds such a script, its own load and
// loadstring take text chunks only too (bridge::LuaState::RestrictLoadToText), so the script
// cannot run bytecode it made or fetched; dofile and loadfile read through this loader.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {
class LuaState;
}

namespace shell {

class LuaLoader {
  public:
    // The folder of the bridge's support scripts below each script root.
    static constexpr const char* kBridgeFolder = "bridge";
    // Set by the battle-test start-up (MainBattleTest::isBattleTest is this flag): downloaded
    // scripts are then read from the battle-test folder "<data path>/../../CfgData".
    static inline bool readBattleTestFolder = false;

    LuaLoader();

    // Makes this loader the VM's file reader.
    void Attach(bridge::LuaState& lua);

    // Backslashes become slashes, a "/" is added when missing, then "?.lua"; a pattern already
    // listed is not added again. New patterns go to the end.
    void AddSearchPath(std::string_view path);
    const std::vector<std::string>& SearchPaths() const { return searchPaths; }

    // The script's text, or nothing when no place has it. Throws std::runtime_error for a
    // precompiled script from outside the installed package.
    std::optional<std::string> ReadFile(std::string_view fileName) const;
    // The same, telling whether the script came from outside the installed package.
    std::optional<std::string> ReadScript(std::string_view fileName, bool* outside) const;

    // Where the downloaded copy of a script would be.
    std::string DownloadedCopyPath(std::string_view fileName) const;

    // Whether a chunk is precompiled bytecode (after an optional UTF-8 byte-order mark).
    static bool IsBytecode(std::string_view chunk);

    // Told of every script read from a file: the name it was asked for and the file (a path on
    // disk, or the package's form of an entry of a zip package). Built-in copies are not files
    // and are not told. For the script watcher of development runs; empty: nobody listens.
    using ReadObserver = std::function<void(std::string_view name, const std::string& file)>;
    static void SetReadObserver(ReadObserver observer) { Observer() = std::move(observer); }

    const bool is64Platform = sizeof(void*) == 8;
    // The bundle mode is off by construction: scripts are plain files.
    const bool beZip = false;

  private:
    static ReadObserver& Observer() {
        static ReadObserver observer;
        return observer;
    }
    static void Told(std::string_view name, const std::string& file) {
        if (Observer()) Observer()(name, file);
    }

    std::vector<std::string> searchPaths;
};

}  // namespace shell
