#pragma once
// What the whole-program tests share: the brakmor executable of this build, small packages
// written into a scratch directory, and a run of brakmor on one of them with a bounded
// number of frames on the virtual clock.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace e2e {

inline const std::string kBrakmor = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor";
inline const std::filesystem::path kDemoPackage =
    std::filesystem::path(BRAKMOR_BINARY_DIR) / "demo" / "package";

// brakmor with the given arguments. The home they name is marked as a test device (the full
// log) unless `testDevice` is false.
inline testsupport::ProcessResult Brakmor(std::vector<std::string> args, bool testDevice = true) {
    auto home = std::find(args.begin(), args.end(), "--home");
    if (testDevice && home != args.end() && std::next(home) != args.end()) {
        std::error_code ec;
        // A home a test made unusable on purpose stays as it is.
        if (!std::filesystem::exists(*std::next(home), ec) ||
            std::filesystem::is_directory(*std::next(home), ec)) {
            try {
                testsupport::MarkTestDevice(*std::next(home));
            } catch (const std::exception&) {
            }
        }
    }
    args.insert(args.begin(), kBrakmor);
    return testsupport::RunProcess(args);
}

// A package directory with the given config/shell.json text and an empty Main.lua.
inline std::filesystem::path MakePackage(const std::filesystem::path& dir,
                                         std::string_view shellJson) {
    testsupport::WriteFile(dir / "config" / "shell.json", shellJson);
    testsupport::WriteFile(dir / "assets" / "data" / "lua64" / "Main.lua", "-- empty\n");
    return dir;
}

inline std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// True when brakmor exited 0 after running every one of the frames asked for.
inline bool RanAllFrames(const testsupport::ProcessResult& r, int frames) {
    return r.Exited(0) && r.err.find("brakmor quit after " + std::to_string(frames) + " frames") !=
                              std::string::npos;
}

// A package (with a login scene) and a home directory in a fresh scratch directory; the test
// writes its scripts and runs brakmor on it with --fixed-dt 0.02, on a test device.
class ScriptPackage {
  public:
    explicit ScriptPackage(std::string_view prefix = "brakmor-e2e") : dir_(prefix) {
        testsupport::WriteFile(
            Root() / "config" / "shell.json",
            std::string(R"({"markerFileName": ")") + testsupport::kTestDeviceMarker + "\"}");
        testsupport::WriteFile(Root() / "resources" / "scenes" / "login.json",
                               R"({"objects": [{"name": "LoginRoot"}]})");
    }

    const std::filesystem::path& Dir() const { return dir_.Path(); }
    // Two levels down, so the battle-test folder lies in the scratch directory too.
    std::filesystem::path Root() const { return dir_ / "game" / "package"; }
    // Where --battle-test reads scripts first ("<package>/../../CfgData", names lower-cased).
    std::filesystem::path BattleTestFolder() const { return dir_ / "CfgData"; }
    std::filesystem::path Home() const { return dir_ / "home"; }
    // Application.persistentDataPath of the runs.
    std::filesystem::path PersistentData() const { return Home() / "files"; }

    void Script(const std::string& name, std::string_view code) const {
        testsupport::WriteFile(Root() / "assets" / "data" / "lua64" / name, code);
    }

    // A player's device (testDevice false) keeps errors only in its log.
    testsupport::ProcessResult Run(int frames, const std::vector<std::string>& extra = {},
                                   bool testDevice = true) const {
        std::vector<std::string> args = {"--package",     Root().string(),       "--home",
                                         Home().string(), "--fixed-dt",          "0.02",
                                         "--frames",      std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return Brakmor(std::move(args), testDevice);
    }

  private:
    testsupport::TempDir dir_;
};

}  // namespace e2e
