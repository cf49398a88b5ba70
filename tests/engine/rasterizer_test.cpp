/*
 * Draws small draw calls into a 64×32 texture and compares the pixels read back with values worked
 * out by hand. A test clears a target with Screen, fills a DrawCall through AddQuad or literal
 * vertices, passes both to Rasterizer::Draw and reads the result through At. Screen coordinates
 * count y up from the bottom row, while SetPixel counts it down from the top, so expectations
 * about textures flip y. A draw call refers to its texture by raw pointer, so the texture has to
 * live until Draw returns.
 */
#include "engine/raster/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture2d.h"
#include "raster_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;
using rastertest::AddQuad;
using rastertest::At;
using rastertest::Rgba;

constexpr int kW = 64;
constexpr int kH = 32;

std::unique_ptr<Texture2D> Screen(Color clear = Color::Black()) {
    auto t = std::make_unique<Texture2D>("screen", kW, kH);
    Rasterizer::Clear(*t, clear);
    return t;
}

// A 4×4 texture whose texel (x, y) (y from the top row) is (x*60, y*60, 200, 255).
std::unique_ptr<Texture2D> Checker(FilterMode filter = FilterMode::Point,
                                   TextureWrapMode wrap = TextureWrapMode::Clamp) {
    auto t = std::make_unique<Texture2D>("checker", 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            t->SetPixel(x, y, Color(x * 60 / 255.0f, y * 60 / 255.0f, 200 / 255.0f, 1));
    t->filterMode = filter;
    t->wrapMode = wrap;
    return t;
}

// Blue is 200 in every texel, so even texel (0, 0) differs from the black screen. The steps of 60
// survive the trip through Color floats, which allows exact comparison.
Rgba Texel(int x, int y) {
    return {x * 60, y * 60, 200, 255};
}

TEST(RasterizerTest, FillCoversExactlyThePixelsWhoseCentresAreInside) {
    auto s = Screen();
    DrawCall call;
    call.color = Color::Red();
    AddQuad(call, Rect(10, 5, 10, 10));
    const auto stats = Rasterizer::Draw(call, *s);
    EXPECT_EQ(stats.pixels, 100);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            ASSERT_EQ(At(*s, x, y), (inside ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255}))
                << x << "," << y;
        }
}

TEST(RasterizerTest, TrianglesSharingAnEdgeDrawEachPixelOnce) {
    // Half-transparent white: a pixel drawn twice would come out lighter than the others.
    auto s = Screen();
    DrawCall call;
    // One blend over black gives 0.5 × 255, rounded to 128; a second on the same pixel would give
    // about 192.
    call.color = Color(1, 1, 1, 0.5f);
    AddQuad(call, Rect(3.3f, 2.7f, 40.9f, 21.6f));  // a diagonal through fractional corners
    Rasterizer::Draw(call, *s);
    int drawn = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba p = At(*s, x, y);
            if (p[0] == 0) continue;
            ++drawn;
            ASSERT_EQ(p, (Rgba{128, 128, 128, 255})) << x << "," << y;
        }
    // Centres inside x 3.3..44.2 (x = 3..43) and y 2.7..24.3 (y = 3..23).
    EXPECT_EQ(drawn, 41 * 21);

    // A tilted quad (no upright shortcut): its diagonal and its slanted sides.
    auto tilted = Screen();
    DrawCall diamond;
    diamond.color = Color(1, 1, 1, 0.5f);
    diamond.vertices = {{{31.3f, 1.2f}, {0, 0}, Color::White()},
                        {{58.7f, 16.1f}, {0, 0}, Color::White()},
                        {{30.6f, 30.9f}, {0, 0}, Color::White()},
                        {{4.1f, 15.4f}, {0, 0}, Color::White()}};
    // The triangles share the edge between vertices 0 and 2, walked in opposite directions. A
    // pixel centre near it must go to exactly one of them: a gap would lower the count, an overlap
    // would fail the colour check.
    diamond.indices = {0, 1, 2, 2, 3, 0};
    Rasterizer::Draw(diamond, *tilted);
    drawn = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba p = At(*tilted, x, y);
            if (p[0] == 0) continue;
            ++drawn;
            ASSERT_EQ(p, (Rgba{128, 128, 128, 255})) << x << "," << y;
        }
    // About the quad's area (half the product of its diagonals), each pixel once.
    EXPECT_NEAR(drawn, 0.5 * ((58.7 - 4.1) * (30.9 - 1.2)), 40);
}

// The target is cleared to `clear`, then covered with `draw`. `name` becomes part of the test's
// name, so googletest needs it unique and made of letters, digits or underscores.
struct BlendCase {
    std::string name;
    Color clear;
    Color draw;
    Rgba expected;
};

class RasterizerBlendTest : public ::testing::TestWithParam<BlendCase> {};

// Colours are stored unmultiplied by alpha. The result's alpha is sa + da × (1 − sa), and its
// colour is (sc × sa + dc × da × (1 − sa)) divided by that alpha. Half red over an empty target
// gives alpha 0.5 and red 0.5 / 0.5 = 1, hence {255, 0, 0, 128} and not a darkened red.
TEST_P(RasterizerBlendTest, SourceOver) {
    const BlendCase& c = GetParam();
    auto s = Screen(c.clear);
    DrawCall call;
    call.color = c.draw;
    AddQuad(call, Rect(0, 0, kW, kH));
    Rasterizer::Draw(call, *s);
    EXPECT_EQ(At(*s, 5, 5), c.expected);
    EXPECT_EQ(At(*s, kW - 1, kH - 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RasterizerBlendTest,
    ::testing::Values(
        BlendCase{"OpaqueReplaces", Color(0, 0, 1, 1), Color(1, 0, 0, 1), {255, 0, 0, 255}},
        BlendCase{"HalfRedOverBlue", Color(0, 0, 1, 1), Color(1, 0, 0, 0.5f), {128, 0, 128, 255}},
        BlendCase{
            "QuarterWhiteOverBlack", Color(0, 0, 0, 1), Color(1, 1, 1, 0.25f), {64, 64, 64, 255}},
        BlendCase{"HalfRedOverNothing", Color(0, 0, 0, 0), Color(1, 0, 0, 0.5f), {255, 0, 0, 128}},
        BlendCase{"HalfGreenOverHalfRed",
                  Color(1, 0, 0, 0.5f),
                  Color(0, 1, 0, 0.5f),
                  // the target's alpha is 128/255: alpha 0.75, red 0.25/0.75, green 0.5/0.75
                  {85, 170, 0, 192}},
        BlendCase{"TransparentLeavesIt",
                  Color(0.2f, 0.4f, 0.6f, 1),
                  Color(1, 1, 1, 0),
                  {51, 102, 153, 255}}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return i.param.name; });

TEST(RasterizerTest, SampleTimesVertexColourTimesCallColour) {
    auto s = Screen();
    auto tex = std::make_unique<Texture2D>("grey", 1, 1);
    tex->SetPixel(0, 0, Color(0.8f, 0.8f, 0.8f, 1));
    DrawCall call;
    call.texture = tex.get();
    call.color = Color(0.5f, 1, 1, 1);
    AddQuad(call, Rect(0, 0, 4, 4), {0, 0, 1, 1}, Color(1, 0.5f, 0.25f, 1));
    Rasterizer::Draw(call, *s);
    // 0.8 × 1 × 0.5, 0.8 × 0.5 × 1, 0.8 × 0.25 × 1
    EXPECT_EQ(At(*s, 1, 1), (Rgba{102, 102, 51, 255}));
}

TEST(RasterizerTest, PointSamplingMapsEachTexelOntoItsBlock) {
    // 4×4 texels onto 16×16 pixels: texel (x, y) from the top fills a 4×4 block, the texture's
    // top row at the top of the quad.
    auto s = Screen();
    auto tex = Checker();
    DrawCall call;
    call.texture = tex.get();
    AddQuad(call, Rect(8, 8, 16, 16));
    Rasterizer::Draw(call, *s);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            for (int k = 0; k < 16; ++k) {
                const int x = 8 + tx * 4 + k % 4;
                // Texel rows run down and screen rows up, hence 3 - ty: texel row 0 lands on y 20
                // to 23, the quad's top four rows.
                const int y = 8 + (3 - ty) * 4 + k / 4;
                ASSERT_EQ(At(*s, x, y), Texel(tx, ty)) << "texel " << tx << "," << ty;
            }
}

TEST(RasterizerTest, SpriteUvRectShowsOnlyItsPartOfTheAtlas) {
    // The top-right 2×2 texels of the atlas (uv 0.5..1 on both axes) onto an 8×8 quad.
    auto s = Screen();
    auto tex = Checker();
    DrawCall call;
    call.texture = tex.get();
    // The second Rect is a position and a size, so uv runs from 0.5 to 1. v grows upwards, which
    // makes that half texel rows 0 and 1, and each texel covers 4×4 pixels.
    AddQuad(call, Rect(0, 0, 8, 8), Rect(0.5f, 0.5f, 0.5f, 0.5f));
    Rasterizer::Draw(call, *s);
    EXPECT_EQ(At(*s, 0, 7), Texel(2, 0));  // top-left of the quad
    EXPECT_EQ(At(*s, 7, 7), Texel(3, 0));
    EXPECT_EQ(At(*s, 0, 0), Texel(2, 1));  // bottom-left
    EXPECT_EQ(At(*s, 7, 0), Texel(3, 1));
    EXPECT_EQ(At(*s, 8, 0), (Rgba{0, 0, 0, 255}));
}

struct WrapCase {
    std::string name;
    TextureWrapMode mode;
    // The texel columns the 8 pixels of one row show for u from 0 to 2.
    std::vector<int> columns;
};

class RasterizerWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Eight pixels span u 0 to 2, so pixel x samples u = (x + 0.5) / 4, one texel per pixel. Pixel 4
// is the first outside, at u 1.125: Repeat wraps to 0.125 and column 0, Clamp stays on column 3,
// Mirror reflects to 0.875 and column 3.
TEST_P(RasterizerWrapTest, CoordinatesOutsideFollowTheWrapMode) {
    auto s = Screen();
    auto tex = Checker(FilterMode::Point, GetParam().mode);
    DrawCall call;
    call.texture = tex.get();
    AddQuad(call, Rect(0, 0, 8, 1), Rect(0, 0.9f, 2, 0.05f));  // the texture's top row
    Rasterizer::Draw(call, *s);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*s, x, 0), Texel(GetParam().columns[x], 0)) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RasterizerWrapTest,
    ::testing::Values(WrapCase{"Repeat", TextureWrapMode::Repeat, {0, 1, 2, 3, 0, 1, 2, 3}},
                      WrapCase{"Clamp", TextureWrapMode::Clamp, {0, 1, 2, 3, 3, 3, 3, 3}},
                      WrapCase{"Mirror", TextureWrapMode::Mirror, {0, 1, 2, 3, 3, 2, 1, 0}}),
    [](const ::testing::TestParamInfo<WrapCase>& i) { return i.param.name; });

TEST(RasterizerTest, BilinearMixesTheNearestTexelCentres) {
    auto s = Screen();
    auto tex = std::make_unique<Texture2D>("ramp", 2, 1);
    tex->SetPixel(0, 0, Color::Black());
    tex->SetPixel(1, 0, Color::White());
    // Clamping keeps the outer samples pure: at u 1/8 the left neighbour is outside the texture,
    // and repeating would mix in the white texel from the other side.
    tex->wrapMode = TextureWrapMode::Clamp;
    tex->filterMode = FilterMode::Bilinear;
    DrawCall call;
    call.texture = tex.get();
    AddQuad(call, Rect(0, 0, 2, 1));  // one pixel per texel: the texels themselves
    AddQuad(call, Rect(0, 4, 4, 1));  // two pixels per texel: centres at u 1/8, 3/8, 5/8, 7/8
    Rasterizer::Draw(call, *s);
    EXPECT_EQ(At(*s, 0, 0)[0], 0);
    EXPECT_EQ(At(*s, 1, 0)[0], 255);
    EXPECT_EQ(At(*s, 0, 4)[0], 0);
    // u 3/8 lies at 3/8 × 2 − 0.5 = 0.25 between the two texel centres, so 0.25 × 255 rounds to
    // 64; the next pixel lies at 0.75 and gives 191.
    EXPECT_EQ(At(*s, 1, 4)[0], 64);
    EXPECT_EQ(At(*s, 2, 4)[0], 191);
    EXPECT_EQ(At(*s, 3, 4)[0], 255);
}

TEST(RasterizerTest, ABilinearSpriteAtItsOwnSizeShowsItsTexels) {
    auto s = Screen();
    auto tex = Checker(FilterMode::Bilinear);
    DrawCall call;
    call.texture = tex.get();
    AddQuad(call, Rect(8, 8, 4, 4));  // pixel centres on texel centres: no mixing
    Rasterizer::Draw(call, *s);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            EXPECT_EQ(At(*s, 8 + tx, 8 + 3 - ty), Texel(tx, ty)) << "texel " << tx << "," << ty;
}

TEST(RasterizerTest, ATranslucentSpriteBlendsOverEveryPixelBelowItsRun) {
    // One colour over a row whose pixels all differ (and one of which is empty): each pixel
    // of the run is its own blend, whatever groups of pixels the rasterizer takes at once.
    auto s = Screen();
    // The background by column, as bytes. Red stays within 0 to 234 and green within 21 to 255 for
    // the 40 columns, and column 13 has alpha 0.
    const auto below = [](int x) {
        return Rgba{x * 6, 255 - x * 6, (x * 37) % 256, x == 13 ? 0 : 255};
    };
    for (int x = 0; x < 40; ++x) {
        const Rgba b = below(x);
        // SetPixel counts rows from the top, so kH - 1 is the bottom row that the quad and At
        // address as y 0.
        s->SetPixel(x, kH - 1, Color(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f));
    }
    auto tex = std::make_unique<Texture2D>("flat", 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, Color(0.2f, 0.6f, 1, 1));
    tex->filterMode = FilterMode::Bilinear;
    tex->wrapMode = TextureWrapMode::Clamp;
    DrawCall call;
    call.texture = tex.get();
    call.color = Color(1, 1, 1, 0.5f);
    // The width of 37 is odd, so a run taken in groups of two, four or eight leaves a remainder;
    // columns 37 to 39 show whether it writes past its end.
    AddQuad(call, Rect(0, 0, 37, 1));
    Rasterizer::Draw(call, *s);
    const Rgba src{51, 153, 255};
    for (int x = 0; x < 40; ++x) {
        const Rgba b = below(x), got = At(*s, x, 0);
        if (x >= 37) {
            EXPECT_EQ(got, b) << x;
        } else if (b[3] == 0) {
            EXPECT_EQ(got, (Rgba{51, 153, 255, 128})) << "over nothing the source stays: " << x;
        } else {
            // Alpha 0.5 is 128 in bytes, leaving 127 for the background: red at column 0 is (51 ×
            // 128 + 0 × 127) / 255, about 25.6.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], (src[c] * 128 + b[c] * 127) / 255.0, 1.0) << x << " ch " << c;
            EXPECT_EQ(got[3], 255) << x;
        }
    }
}

TEST(RasterizerTest, HardClipKeepsOnlyTheClipRectangle) {
    auto s = Screen();
    DrawCall call;
    call.clip.enabled = true;
    call.clip.rect = Rect(8, 4, 16, 8);
    // The quad covers the whole screen, so the clip alone decides what is left.
    AddQuad(call, Rect(0, 0, kW, kH));
    Rasterizer::Draw(call, *s);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            ASSERT_EQ(At(*s, x, y)[0], inside ? 255 : 0) << x << "," << y;
        }
}

TEST(RasterizerTest, SoftClipFadesAlphaOverTheSoftnessTowardsTheEdge) {
    auto s = Screen();
    DrawCall call;
    call.clip.enabled = true;
    call.clip.rect = Rect(8, 0, 32, kH);
    call.clip.softness = Vector2(4, 0);
    AddQuad(call, Rect(0, 0, kW, kH));
    Rasterizer::Draw(call, *s);
    // Centres 0.5, 1.5, 2.5, 3.5 pixels in: alpha 1/8, 3/8, 5/8, 7/8, then 1.
    const std::vector<int> left{0, 32, 96, 159, 223, 255};
    // Starts at column 7, just outside the clip; column 12 is 4.5 pixels in, past the softness,
    // and has full white.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At(*s, 7 + i, 10)[0], left[i]) << 7 + i;
    EXPECT_EQ(At(*s, 39, 10)[0], 32);  // mirrored at the right edge
    EXPECT_EQ(At(*s, 40, 10)[0], 0);
}

TEST(RasterizerTest, VertexColoursInterpolateAcrossTheTriangle) {
    auto s = Screen();
    DrawCall call;
    call.vertices = {{{0, 0}, {0, 0}, Color::Black()},
                     {{kW, 0}, {0, 0}, Color::White()},
                     {{kW, kH}, {0, 0}, Color::White()},
                     {{0, kH}, {0, 0}, Color::Black()}};
    // Colour depends on x alone, though row 16 crosses the diagonal shared by both triangles, so a
    // seam between their interpolations would show. Column 9 expects 9.5 / 64 × 255, about 37.9.
    call.indices = {0, 1, 2, 2, 3, 0};
    Rasterizer::Draw(call, *s);
    for (int x = 0; x < kW; x += 9) EXPECT_NEAR(At(*s, x, 16)[0], (x + 0.5) / kW * 255, 1.0) << x;
}

TEST(RasterizerTest, BrokenGeometryIsSkippedAndTheRestDrawn) {
    auto s = Screen();
    DrawCall call;
    AddQuad(call, Rect(0, 0, 4, 4));
    call.indices.insert(call.indices.end(), {0, 1, 99});  // out of range
    const float nan = std::numeric_limits<float>::quiet_NaN();
    call.vertices.push_back({{nan, 0}, {0, 0}, Color::White()});
    // Taken after the push, so n - 1 is 4, the vertex with the NaN position.
    const auto n = static_cast<std::uint32_t>(call.vertices.size());
    call.indices.insert(call.indices.end(), {0, 1, n - 1});
    // Makes 13 indices, which is four triangles and one left over.
    call.indices.push_back(0);  // a dangling index
    Rasterizer::Draw(call, *s);
    EXPECT_EQ(At(*s, 1, 1)[0], 255);
    EXPECT_EQ(At(*s, 10, 10)[0], 0);
}

}  // namespace
