#include "engine/texture2d.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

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

// A real PNG of any size, written without Texture2D (which clamps its sides).
base::Bytes GreyPng(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 128);
    base::Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* p = static_cast<const std::uint8_t*>(data);
            static_cast<base::Bytes*>(context)->insert(static_cast<base::Bytes*>(context)->end(), p,
                                                       p + size);
        },
        &out, w, h, 1, pixels.data(), w);
    return out;
}

// Textures are at most 8192 x 8192: a longer side is refused with the limit in the text.
TEST(Texture2DTest, SidesUpTo8192AreTakenLongerOnesRefused) {
    struct Row {
        int w, h;
        bool ok;
    };
    for (const Row& r : {Row{8192, 1, true}, Row{1, 8192, true}, Row{8193, 1, false},
                         Row{1, 8193, false}, Row{16384, 1, false}}) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        auto t = Texture2D::DecodePng("t", GreyPng(r.w, r.h), "big.png");
        ASSERT_EQ(t.IsOk(), r.ok) << (t ? "" : t.Error());
        if (r.ok) {
            EXPECT_EQ((*t)->Width(), r.w);
            EXPECT_EQ((*t)->Height(), r.h);
        } else {
            EXPECT_NE(t.Error().find("at most 8192x8192"), std::string::npos) << t.Error();
        }
    }
}

void PutBe32(base::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A small file must not make the decoder allocate gigabytes: a chunk claiming more bytes than
// the file has (a 93-byte file once asked for 2 GiB), and a header claiming far more pixels
// than its image data can inflate to, are refused before decoding.
TEST(Texture2DTest, ChunksPastTheEndAndTooLittleImageDataAreRefused) {
    base::Bytes pastTheEnd = GreyPng(3, 2);
    const base::Bytes bigChunk = {0x42, 0x49, 0x00, 0x1b, 'I', 'D', 'A', 'T', 0xcf, 0, 0, 0};
    pastTheEnd.insert(pastTheEnd.end() - 12, bigChunk.begin(), bigChunk.end());

    // The same with the claiming chunk header as the last 11 bytes of the file.
    base::Bytes atTheEnd = GreyPng(3, 2);
    atTheEnd.erase(atTheEnd.end() - 12, atTheEnd.end());
    atTheEnd.insert(atTheEnd.end(), bigChunk.begin(), bigChunk.end() - 1);

    base::Bytes claimsMore = GreyPng(1, 1);
    PutBe32(claimsMore, 16, 8192);  // the IHDR width and height
    PutBe32(claimsMore, 20, 8192);

    for (const auto& [bytes, fault] : std::vector<std::pair<base::Bytes, std::string>>{
             {pastTheEnd, "chunk 'IDAT' of 1112080411 bytes runs past the end"},
             {atTheEnd, "chunk 'IDAT' of 1112080411 bytes runs past the end"},
             {claimsMore, "cannot hold 8192x8192 pixels"}}) {
        auto t = Texture2D::DecodePng("t", bytes, "ui.bundle!t.png");
        ASSERT_FALSE(t);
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
