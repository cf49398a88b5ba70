#include "engine/texture2d.h"

#include <gtest/gtest.h>

#include "bundle_test_util.h"

namespace {

using namespace engine;

TEST(Texture2DTest, PngRoundTripKeepsEveryPixel) {
    auto png = bundletest::Png(5, 3);
    auto t = Texture2D::DecodePng("t", png, "t.png");
    ASSERT_TRUE(t) << t.Error();
    EXPECT_EQ((*t)->Width(), 5);
    EXPECT_EQ((*t)->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            Color c = (*t)->GetPixel(x, y);
            EXPECT_NEAR(c.r * 255, x, 1e-3);
            EXPECT_NEAR(c.g * 255, y, 1e-3);
            EXPECT_NEAR(c.b * 255, 7, 1e-3);
        }
    // Encoding is deterministic: the pack tool's bundles hash the same every build.
    EXPECT_EQ((*t)->EncodePng(), png);
}

TEST(Texture2DTest, BadImagesAreFaultsNamingTheSource) {
    auto png = bundletest::Png(4, 4);
    base::Bytes cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    base::Bytes huge = png;
    // The IHDR width field (bytes 16..19) claims 100000 pixels.
    huge[16] = 0;
    huge[17] = 1;
    huge[18] = 0x86;
    huge[19] = 0xA0;
    for (const auto& [bytes, fault] : std::vector<std::pair<base::Bytes, std::string>>{
             {base::ToBytes("GIF89a"), "not a PNG image"}, {cut, "bad PNG image"}, {huge, ""}}) {
        auto t = Texture2D::DecodePng("t", bytes, "ui.bundle!t.png");
        ASSERT_FALSE(t);
        EXPECT_EQ(t.Error().rfind("ui.bundle!t.png: ", 0), 0u) << t.Error();
        EXPECT_NE(t.Error().find(fault), std::string::npos) << t.Error();
    }
}

TEST(Texture2DTest, PixelAccessClampsAndChecksSizes) {
    Texture2D t("t", 2, 2);
    t.SetPixel(1, 1, Color(1, 0.5f, 0, 1));
    t.SetPixel(5, 5, Color::White());  // ignored
    EXPECT_NEAR(t.GetPixel(9, 9).g, 0.5f, 0.01f);
    EXPECT_EQ(t.GetPixel(-1, 0), Color::Clear());
    EXPECT_FALSE(t.SetPixels32(std::vector<std::uint8_t>(3)));
    EXPECT_TRUE(t.SetPixels32(std::vector<std::uint8_t>(16, 255)));
    EXPECT_EQ(t.GetPixel(0, 0), Color::White());
}

}  // namespace
