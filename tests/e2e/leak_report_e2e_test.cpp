// brakmor --report-leaks on a package with a bundle tree: scripts that give back what they
// loaded leave no leak after the scene unload; a reference kept on purpose is named, with the
// dependency it holds.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_package.h"
#include "e2e/pack_test_tree.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// One run of the packed script. `leaks` holds the report's lines in their order and without the
// two-space indent; an empty list means that the report must say "none".
struct LeakCase {
    const char* name;
    const char* release;  // Lua run after the load
    std::vector<std::string> leaks;
};

class LeakReportTest : public ::testing::TestWithParam<LeakCase> {};

// Packs a small tree with brakmor-pack, runs brakmor on the result and compares the leak section
// of its output line by line with the row's list.
TEST_P(LeakReportTest, AtQuitTheReportListsWhatIsStillHeldAfterTheSceneUnload) {
    testsupport::TempDir dir("brakmor-leaks");
    // The script asks only for ui/common, which depends on shared/base, so the second bundle is
    // held through the first. The row's release code is placed after the load and before
    // Application.Quit(), which ends the run long before its 500 frames.
    packtest::Tree tree = {
        {"config/shell.json",
         std::string(R"({"markerFileName": ")") + testsupport::kTestDeviceMarker + "\"}"},
        {"bundles/shared/bundle.json", R"({"name": "shared/base"})"},
        {"bundles/shared/font.txt", "glyphs"},
        {"bundles/ui/bundle.json", R"({"name": "ui/common", "dependencies": ["shared/base"]})"},
        {"bundles/ui/title.txt", "Welcome"},
        {"resources/scenes/login.json", R"({"objects": [{"name": "LoginRoot"}]})"},
        {"version.txt", "1\n"},
        {"lua/Main.lua", std::string("function Main()\n"
                                     "  local rm = LuaHelper.GetResourceManager()\n"
                                     "  local title = rm:LoadAsset('ui/common', 'title')\n"
                                     "  print('LEAKTEST loaded ' .. tostring(title.text))\n") +
                             GetParam().release + "\n  Application.Quit()\nend\n"},
    };
    packtest::Write(dir / "src", tree);
    auto packed = packtest::Pack({"build", (dir / "src").string(), (dir / "pkg").string()});
    ASSERT_TRUE(packed.Exited(0)) << packed.err;

    auto r = e2e::Brakmor({"--package", (dir / "pkg").string(), "--home", (dir / "home").string(),
                           "--fixed-dt", "0.02", "--frames", "500", "--report-leaks"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    // Shows that the asset was really loaded. Without this, a script that failed to load anything
    // would also report no leaks and the first row would pass for nothing.
    ASSERT_NE(r.out.find("LEAKTEST loaded Welcome"), std::string::npos) << r.out << r.err;
    // The searches that follow start at this offset, so the same words printed earlier in the run
    // do not count.
    const auto at = r.out.find("Memory at quit:\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Asset bundles: ", at), std::string::npos) << r.out;
    // The manifest bundle is still held at quit in both rows, by the manager itself. It is listed
    // under memory but must not be among the leaks, which the exact comparison at the end checks.
    EXPECT_NE(r.out.find("    data: 1 reference, held by the bundle manager (its manifest)", at),
              std::string::npos)
        << r.out;

    std::vector<std::string> leaks;
    const auto leaksAt = r.out.find("Leaks (still held after the scene unload)");
    ASSERT_NE(leaksAt, std::string::npos) << r.out;
    std::istringstream in(r.out.substr(leaksAt));
    std::string line;
    // Takes the heading line off first, so the loop below starts at the first entry. It stops at
    // the first line without a two-space indent, which keeps whatever follows the section out of
    // the list.
    std::getline(in, line);
    if (GetParam().leaks.empty()) {
        EXPECT_EQ(line, "Leaks (still held after the scene unload): none");
    }
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) leaks.push_back(line.substr(2));
    EXPECT_EQ(leaks, GetParam().leaks) << r.out;
}

// The single LoadAsset gives ui/common one direct load, and ui/common gives shared/base one
// reference. Only the title was loaded, hence 1 asset alive in ui/common and 0 in shared/base.
// Clearing ui/common.bundle must release both, since the first row expects no leaks at all.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LeakReportTest,
    ::testing::Values(
        LeakCase{"GivenBack", "  rm:ClearAssetBundles('ui/common.bundle')", {}},
        LeakCase{"KeptOnPurpose",
                 "",
                 {"bundle shared/base.bundle: 1 reference held by ui/common.bundle; 0 assets "
                  "alive",
                  "bundle ui/common.bundle: 1 reference held by 1 direct load; 1 asset alive"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
