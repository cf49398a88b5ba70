// The demo battle test's UI screen, driven by the input script a player's touches were
// recorded in: the scripts' lists, pull-to-refresh, drag and drop and tween through their Lua
// faces, and the picture that shows the outcome.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/files.h"
#include "e2e/e2e_package.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<engine::Texture2D> ReadPng(const fs::path& path) {
    auto png = base::ReadAllBytes(path);
    if (!png) return nullptr;
    auto t = engine::Texture2D::DecodePng(path.filename().string(), *png, path.string());
    return t ? std::move(*t) : nullptr;
}

TEST(DemoListsTest, TheReplayedTouchesScrollPullDropAndFillAsThePictureShows) {
    testsupport::TempDir dir("brakmor-e2e-demo-lists");
    const fs::path shot = dir / "lists.png";
    auto r = e2e::Brakmor(
        {"--package", e2e::kDemoPackage.string(), "--home", (dir / "home").string(),
         "--battle-test", "--pref", "demo_screen=lists", "--fixed-dt", "0.02", "--frames", "300",
         "--input", (fs::path(BRAKMOR_SOURCE_DIR) / "demo" / "input" / "lists.json").string(),
         "--screenshot", shot.string()});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    for (const char* want :
         {"heroes: 7 lines and 21 cells alive for 300 items",
          "inbox: pulled past its end, refresh 1: 8 mails", "slot: Gem dropped in",
          "gem: let go, back to its place", "gold: bar full", "still 21 alive"})
        EXPECT_NE(r.err.find(want), std::string::npos) << want << "\n" << r.err;
    // One screen a run: the map screen stays away.
    EXPECT_EQ(r.err.find("demo: map:"), std::string::npos);

    const auto picture = ReadPng(shot);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width(), 1920);
    ASSERT_EQ(picture->Height(), 1080);
    auto at = [&](int x, int yFromTop) { return picture->GetPixel(x, yFromTop); };
    // The gold bar, full: warm yellow from its left end to its right.
    for (int x : {1380, 1560, 1740}) {
        const engine::Color c = at(x, 864);
        EXPECT_GT(c.r, 0.8f) << x;
        EXPECT_GT(c.g, 0.6f) << x;
        EXPECT_LT(c.b, 0.4f) << x;
    }
    // The slot took the gem's colour: its frame is pink.
    const engine::Color frame = at(1465, 699);
    EXPECT_GT(frame.r, 0.7f);
    EXPECT_LT(frame.g, 0.4f);
    EXPECT_GT(frame.b, 0.3f);
    // Left of the heroes' panel, the background's dark blue.
    const engine::Color bg = at(20, 600);
    EXPECT_LT(bg.r + bg.g + bg.b, 0.5f);
}

}  // namespace
