// brakmor-pack and fonts: font files and chains in bundles, --font for the built-in fonts, and
// the faults a bad font makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/files.h"
#include "e2e/pack_test_tree.h"
#include "engine/asset_bundle.h"
#include "engine/package.h"
#include "engine/text/font.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using packtest::GoodTree;
using packtest::Pack;
using packtest::Tree;
using testsupport::TempDir;

// The tests read these system fonts when they run. One goes into a bundle as an asset, the other
// goes in through --font.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Gives an empty string when the file can't be read, so on a machine without the font the test
// goes on with an empty file and fails later, at the build or load checks.
std::string FileText(const char* path) {
    auto bytes = base::ReadAllBytes(path);
    return bytes ? std::string(base::AsText(*bytes)) : std::string();
}

TEST(PackFontTest, BundleFontsLoadAndFontOptionAddsBuiltInFonts) {
    TempDir dir("brakmor-pack-font");
    Tree tree = GoodTree();
    tree["bundles/ui/fonts/mono.ttf"] = FileText(kDejaVuMono);
    // The chain names the font by its file name without .ttf, so "mono" means the mono.ttf beside
    // it.
    tree["bundles/ui/fonts/ui.font.json"] = R"({"fonts": ["mono"]})";
    packtest::Write(dir / "src", tree);
    auto r = Pack({"build", (dir / "src").string(), (dir / "out").string(), "--font", kDejaVu});
    ASSERT_TRUE(r.Exited(0)) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "resources" / "fonts" / "DejaVuSans.ttf"));

    // GoodTree names this bundle "UI/Common"; on disk the path is lower case.
    engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(
        (dir / "out" / "assets" / "data" / "ui" / "common.bundle").string());
    ASSERT_NE(b, nullptr);
    auto* ui = b->LoadAsset<engine::Font>("fonts/ui");
    ASSERT_NE(ui, nullptr);
    // The mono face's name shows that the chain led to the bundled file and not to the DejaVu Sans
    // given by --font.
    EXPECT_EQ(ui->FaceNames(), std::vector<std::string>{"DejaVu Sans Mono Book"});
    b->Unload(true);
}

// One way to break GoodTree. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct BadFontTree {
    const char* name;
    std::function<void(Tree&)> spoil;
    // A file name inside the test's temporary folder to pass with --font; empty leaves the option
    // out.
    std::string extraArg;
    const char* fault;
};

class PackBadFontTest : public ::testing::TestWithParam<BadFontTree> {};

TEST_P(PackBadFontTest, FailsWithALineNamingTheFile) {
    TempDir dir("brakmor-pack-bad-font");
    Tree tree = GoodTree();
    GetParam().spoil(tree);
    packtest::Write(dir / "src", tree);
    // Written for every case but outside src, so it matters only when extraArg names it.
    testsupport::WriteFile(dir / "junk.ttf", "this is no font");
    std::vector<std::string> args{"build", (dir / "src").string(), (dir / "out").string()};
    if (!GetParam().extraArg.empty()) {
        args.push_back("--font");
        args.push_back((dir / GetParam().extraArg).string());
    }
    auto r = Pack(args);
    EXPECT_TRUE(r.Exited(1)) << r.out << r.err;
    // The fault is matched as a part of stderr, so a case can leave out the path before it and the
    // words after it.
    EXPECT_NE(r.err.find(GetParam().fault), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PackBadFontTest,
    ::testing::Values(
        BadFontTree{"NotAFontInABundle", [](Tree& t) { t["bundles/ui/title.ttf"] = "GIF89a"; }, "",
                    "bundles/ui/title.ttf: not a font"},
        BadFontTree{"ChainToAMissingFont",
                    [](Tree& t) { t["bundles/ui/ui.font.json"] = R"({"fonts": ["nowhere"]})"; }, "",
                    "bundles/ui/ui.font.json: font \"nowhere\" is in neither ui/common.bundle"},
        BadFontTree{"NotAFontBuiltIn", [](Tree& t) { t["resources/fonts/ui.ttf"] = "x"; }, "",
                    "resources/fonts/ui.ttf: not a font"},
        BadFontTree{"BuiltInThatIsNoFontFile", [](Tree& t) { t["resources/fonts/ui.txt"] = "x"; },
                    "", "resources/fonts/ui.txt: built-in fonts are .ttf, .otf or .ttc files"},
        BadFontTree{"FontOptionNotAFont", [](Tree&) {}, "junk.ttf", "junk.ttf: not a font"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
