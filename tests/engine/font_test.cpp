/*
 * Checks fonts from raw bytes up to drawn glyphs. Font files and JSON chains are decoded, directly
 * or through a bundle, and bad input has to end in an error that names the entry. Loaded fonts are
 * then asked for characters, metrics, kerning and glyphs, with the glyph pixels read back from the
 * atlas texture. The tests use two real fonts installed on the machine, one Latin and one CJK,
 * because much of what they check is one font lacking what the other has.
 */
#include "engine/text/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "bundle_test_util.h"
#include "engine/asset_bundle.h"
#include "engine/asset_decoder.h"
#include "engine/bundle_contents.h"
#include "engine/bundle_writer.h"
#include "engine/texture2d.h"
#include "engine_test_util.h"
#include "raster_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;
using enginetest::LogCapture;

// A file that can't be read gives empty bytes and no failure here; the test that uses them has to
// notice.
base::Bytes FileBytes(const char* path) {
    auto b = base::ReadAllBytes(path);
    return b ? std::move(*b) : base::Bytes{};
}

TEST(FontTest, ReadsTheDebianFontsAndNamesTheirFaces) {
    auto latin = rastertest::LoadFont(rastertest::kDejaVuSans, "latin");
    auto cjk = rastertest::LoadFont(rastertest::kMicroHei, "cjk");
    // An ASSERT, since both fonts are dereferenced below.
    ASSERT_TRUE(latin && cjk) << "the fonts of scripts/install-deps.sh are missing";
    EXPECT_EQ(latin->FaceNames(), std::vector<std::string>{"DejaVu Sans Book"});
    // A collection gives its first face.
    EXPECT_EQ(cjk->FaceNames(), std::vector<std::string>{"WenQuanYi Micro Hei Regular"});
    EXPECT_TRUE(latin->HasCharacter(U'Ж'));
    EXPECT_FALSE(latin->HasCharacter(U'中'));
    // The same question about U'中' is asked before and after this call, so the changed answer can
    // only come from the fallback.
    latin->AddFallback(*cjk);
    EXPECT_TRUE(latin->HasCharacter(U'中'));
    const FontMetrics m = latin->Metrics(20);
    EXPECT_GT(m.ascender, 10);
    EXPECT_LT(m.descender, 0);
    EXPECT_GT(m.lineHeight, 0.9f * (m.ascender - m.descender));
}

struct BadFont {
    std::string name;
    base::Bytes data;
    std::string fault;
};

class FontBadInputTest : public ::testing::TestWithParam<BadFont> {};

// The message must hold both the location passed to Decode, followed by a colon, and the fault
// expected for this row.
TEST_P(FontBadInputTest, IsOneFaultNamingTheEntry) {
    BundleAssetInfo info;
    info.name = "fonts/ui";
    info.kind = "font";
    info.type = AssetType::Font;
    auto decoded = AssetDecoder::Decode(info, GetParam().data, "ui.bundle!assets/fonts/ui.ttf");
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.Error().find("ui.bundle!assets/fonts/ui.ttf: "), std::string::npos)
        << decoded.Error();
    EXPECT_NE(decoded.Error().find(GetParam().fault), std::string::npos) << decoded.Error();
}

// The min only lets resize shrink the data; a shorter or missing file is not padded with zeros.
base::Bytes Truncated() {
    base::Bytes b = FileBytes(rastertest::kDejaVuSans);
    b.resize(std::min<std::size_t>(b.size(), 300));
    return b;
}

base::Bytes ScrambledTables() {
    // A real header followed by noise where the tables were.
    base::Bytes b = FileBytes(rastertest::kDejaVuSans);
    // Leaves the first 12 bytes alone and fills the rest by a formula, so the noise is the same in
    // each run. At i = 12 it gives 12 * 131 + 7 = 1579, cut to a byte: 43.
    for (std::size_t i = 12; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontBadInputTest,
    ::testing::Values(BadFont{"Empty", {}, "not a font"},
                      BadFont{"AnImage", bundletest::Png(2, 2), "not a font"},
                      BadFont{"TextThatIsNotAChain", base::ToBytes("hello"), "not a font"},
                      BadFont{"ChainWithoutFonts", base::ToBytes(R"({"fonts": []})"), "not a font"},
                      BadFont{"ChainWithUnknownKey",
                              base::ToBytes(R"({"fonts": ["a"], "size": 3})"), "unknown key"},
                      BadFont{"TruncatedFile", Truncated(), "not a font"},
                      BadFont{"ScrambledTables", ScrambledTables(), "not a font"}),
    [](const ::testing::TestParamInfo<BadFont>& i) { return i.param.name; });

TEST(FontTest, GlyphsShareOneAtlasThatGrowsWithoutMovingThem) {
    auto font = rastertest::UiFont();
    ASSERT_TRUE(font);
    // A copy, so the first answer can be compared after many more glyphs have been added.
    const GlyphInfo first = *font->Glyph(U'A', 64);
    Texture2D* atlas = font->AtlasTexture();
    ASSERT_NE(atlas, nullptr);
    const int side = atlas->Width();
    // Counts the glyph's pixels that are more than half opaque. It reads through the atlas pointer
    // at the given position, so running it again after the growth shows whether the pixels are
    // still where the glyph says.
    auto coverageAt = [&](const GlyphInfo& g) {
        int sum = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                sum += atlas->GetPixel(g.atlasX + x, g.atlasY + y).a > 0.5f;
        return sum;
    };
    const int inkA = coverageAt(first);
    EXPECT_GT(inkA, 100);
    // Enough large CJK glyphs to outgrow the first atlas.
    const std::uint64_t generation = font->AtlasGeneration();
    for (char32_t c = 0x4E00; c < 0x4E00 + 120; ++c) ASSERT_NE(font->Glyph(c, 64), nullptr);
    EXPECT_GT(atlas->Width(), side);
    // The atlas grows inside the same texture object, so the pointer stays good. Positions in
    // pixels stay too, but a coordinate divided by the atlas width would not; the changed
    // generation number tells that the atlas is different.
    EXPECT_EQ(font->AtlasTexture(), atlas);
    EXPECT_NE(font->AtlasGeneration(), generation);
    const GlyphInfo again = *font->Glyph(U'A', 64);
    EXPECT_EQ(again.atlasX, first.atlasX);
    EXPECT_EQ(again.atlasY, first.atlasY);
    EXPECT_EQ(coverageAt(again), inkA);
    // The same character in another size or style is another glyph.
    EXPECT_NE(font->Glyph(U'A', 32)->width, first.width);
    EXPECT_GT(font->Glyph(U'A', 64, FontStyle::Bold)->advance, first.advance);
}

TEST(FontTest, MissingCharacterDrawsTheBoxAndIsLoggedOncePerCodePoint) {
    // Loaded without a fallback, so the CJK characters below are really missing.
    auto font = rastertest::LoadFont(rastertest::kDejaVuSans, "latin");
    ASSERT_TRUE(font);
    LogCapture log;
    const GlyphInfo* box = font->Glyph(U'中', 20);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->missing);
    EXPECT_GT(box->width, 0);  // DejaVu's missing-glyph box has ink
    font->Glyph(U'中', 30);
    font->Glyph(U'中', 20);
    font->Glyph(U'文', 20);
    font->Glyph(U'A', 20);
    const auto warnings = log.Messages(LogType::Warning);
    // The first character is asked for three times in two sizes and warned about once, the second
    // adds another warning, and U'A' adds none. The count goes by code point, not by size.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Font 'latin' has no glyph for U+4E2D; drawing its missing-glyph box");
    EXPECT_NE(warnings[1].find("U+6587"), std::string::npos);
    EXPECT_EQ(font->MissingReported(), 2u);
}

TEST(FontTest, KerningPullsPairsTogether) {
    auto font = rastertest::LoadFont(rastertest::kDejaVuSans, "latin");
    ASSERT_TRUE(font);
    const GlyphInfo a = *font->Glyph(U'A', 40);
    const GlyphInfo v = *font->Glyph(U'V', 40);
    const GlyphInfo o = *font->Glyph(U'o', 40);
    // Kerning is an offset in pixels added between the two glyphs: negative draws them closer, and
    // a pair without an entry gives exactly 0.
    EXPECT_LT(font->Kerning(a, v, 40), -1.0f);
    EXPECT_EQ(font->Kerning(o, o, 40), 0.0f);
}

class FontBundleTest : public bundletest::BundleFixture {};

TEST_F(FontBundleTest, AFontFileAndAChainLoadFromABundle) {
    BundleWriter w("fonts/ui.bundle");
    w.Add("latin", "font", FileBytes(rastertest::kDejaVuSans));
    w.Add("cjk", "font", FileBytes(rastertest::kMicroHei));
    w.Add("ui", "font", std::string_view(R"({"fonts": ["latin", "cjk"]})"));
    w.Add("broken", "font", std::string_view(R"({"fonts": ["latin", "nowhere"]})"));
    // All four entries are added with the same kind, so the extension in the index is picked from
    // the data: .ttf for a single font, .ttc for a collection, .font.json for a chain.
    EXPECT_NE(w.IndexText().find("assets/latin.ttf"), std::string::npos);
    EXPECT_NE(w.IndexText().find("assets/cjk.ttc"), std::string::npos);
    EXPECT_NE(w.IndexText().find("assets/ui.font.json"), std::string::npos);
    const auto path = WriteBundle("ui.bundle", w);
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    auto* ui = b->LoadAsset<Font>("ui");
    ASSERT_NE(ui, nullptr);
    // Both names in the chain were looked up in the same bundle and count as faces.
    EXPECT_EQ(ui->FaceCount(), 2u);
    EXPECT_TRUE(ui->HasCharacter(U'A'));
    EXPECT_TRUE(ui->HasCharacter(U'한'));
    EXPECT_EQ(Asset::TypeName(ui->Type()), std::string("Font"));
    // Starts after "ui" has loaded, so the lines captured come from loading "broken".
    LogCapture log;
    auto* broken = b->LoadAsset<Font>("broken");
    ASSERT_NE(broken, nullptr);  // usable with what it found
    // The name that isn't found is skipped and logged, and the chain keeps the face it did find.
    EXPECT_EQ(broken->FaceCount(), 1u);
    bool named = false;
    for (const auto& line : log.Lines())
        named = named || line.message.find("font 'nowhere' not found") != std::string::npos;
    EXPECT_TRUE(named);
    b->Unload(true);
}

}  // namespace
