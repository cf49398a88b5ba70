// The demo battle test's map screen, as a player sees its screenshot: the route clear of fog
// with its line, the rest of the map under the fog, and the fog texture beside it.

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

// Where a point of the map's ground lands on a screen of 384 × 216: the camera looks 55° down
// at the map's centre (96, 54) and sees 88 units of height (pixel rows from the top).
std::pair<int, int> OnScreen(float x, float z, float y = 0) {
    const float perUnit = 216.0f / 88.0f, sin55 = 0.819152f, cos55 = 0.573576f;
    return {static_cast<int>(192 + (x - 96) * perUnit),
            static_cast<int>(215 - (108 + ((z - 54) * sin55 + y * cos55) * perUnit))};
}

TEST(DemoMapTest, TheRouteIsClearedAndDrawnAndTheRestLiesUnderTheFog) {
    testsupport::TempDir dir("brakmor-e2e-demo-map");
    testsupport::WriteFile(dir / "phone.json", R"({"screen": {"width": 384, "height": 216}})");
    auto r = e2e::Brakmor({"--package", e2e::kDemoPackage.string(), "--home",
                           (dir / "home").string(), "--device", (dir / "phone.json").string(),
                           "--battle-test", "--fixed-dt", "0.02", "--frames", "330"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    ASSERT_NE(r.err.find("demo: map: showcase done"), std::string::npos) << r.err;

    const fs::path files = dir / "home" / "files";
    const auto shot = ReadPng(files / "battle-map.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Width(), 384);
    ASSERT_EQ(shot->Height(), 216);
    // A corner of the route: the line's warm yellow.
    const auto [lx, ly] = OnScreen(70, 58);
    const engine::Color line = shot->GetPixel(lx, ly);
    EXPECT_GT(line.r, 0.8f) << lx << "," << ly;
    EXPECT_GT(line.g, 0.5f);
    EXPECT_LT(line.b, 0.4f);
    // Beside the route, cleared meadow: green above red and blue.
    const auto [gx, gy] = OnScreen(70, 52);
    const engine::Color meadow = shot->GetPixel(gx, gy);
    EXPECT_GT(meadow.g, meadow.r + 0.1f) << gx << "," << gy;
    EXPECT_GT(meadow.g, 0.4f);
    // The skinned hero stands at (150, 62), posed by his bones: his red coat 10 units up.
    const auto [hx, hy] = OnScreen(150, 62, 10);
    const engine::Color coat = shot->GetPixel(hx, hy);
    EXPECT_GT(coat.r, 0.5f) << hx << "," << hy;
    EXPECT_LT(coat.g, 0.3f);
    // Far from the route, the fog's night blue.
    for (const auto& [x, z] : {std::pair{96.0f, 100.0f}, {20.0f, 80.0f}, {170.0f, 10.0f}}) {
        const auto [fx, fy] = OnScreen(x, z);
        const engine::Color fog = shot->GetPixel(fx, fy);
        EXPECT_LT(fog.r + fog.g + fog.b, 0.5f) << x << "," << z;
    }

    // The fog texture: 128 × 128 cells over the 192 × 108 map, row 0 (the south) at the bottom.
    const auto fog = ReadPng(files / "battle-map-fog.png");
    ASSERT_TRUE(fog);
    ASSERT_EQ(fog->Width(), 128);
    const auto cell = [&](float x, float z) {
        return fog->GetPixel(static_cast<int>(x / 192 * 128),
                             127 - static_cast<int>(z / 108 * 128));
    };
    EXPECT_LT(cell(70, 58).a, 0.05f);
    EXPECT_LT(cell(150, 62).a, 0.05f);
    EXPECT_GT(cell(96, 100).a, 0.9f);
    EXPECT_GT(cell(170, 10).a, 0.9f);
    EXPECT_TRUE(fs::exists(files / "battle-map-blended.png"));
}

}  // namespace
