/*
 * Loads one UI font and runs strings through the static functions of TextGenerator, then checks
 * the lines, quads, per-character entries and sizes that come back. The fixture lends each test
 * that font and a settings object, which the test alters before calling Layout, Wrap or one of the
 * Preferred functions. Expected positions use a y axis that points up, so the first line has the
 * largest y. Character indices count code points of the source text, line breaks and markup tags
 * included, while quads exist only for characters that are drawn. Two value-parameterised suites
 * derive from the fixture, one for anchors and one for markup.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "raster_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;
using enginetest::LogCapture;

class TextLayoutTest : public ::testing::Test {
  protected:
    // The raw pointer takes over ownership from the loader's result, and TearDownTestSuite is what
    // deletes it. The derived parameterised suites inherit both hooks and share the same static,
    // so each suite loads the font anew; resetting the pointer to null keeps a failed later load
    // from looking like success.
    static void SetUpTestSuite() { font_ = rastertest::UiFont().release(); }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests and LineHeight
    // can dereference font_ without checking it again.
    void SetUp() override {
        ASSERT_NE(font_, nullptr) << "the fonts of install-deps.sh are missing";
    }

    // The box starts at the origin and y grows upwards, so its top edge is at y = h. The settings
    // point to the shared font without owning it.
    TextSettings Box(float w, float h, float size = 20) const {
        TextSettings s;
        s.font = font_;
        s.fontSize = size;
        s.rect = Rect(0, 0, w, h);
        return s;
    }
    // The size is cut to a whole number before the metrics are read, so 20.9 would give the line
    // height of 20.
    float LineHeight(float size = 20) const {
        return font_->Metrics(static_cast<int>(size)).lineHeight;
    }

    static Font* font_;
};
Font* TextLayoutTest::font_ = nullptr;

// h and v are shares of the free space, meaning the box minus the text, and not positions in the
// box.
struct AnchorCase {
    TextAnchor anchor;
    float h, v;  // where the line sits: 0 left/top, 0.5 centre, 1 right/bottom
};

// GoogleTest finds this overload through the namespace of AnchorCase and uses it to print the
// parameter of a failed case.
void PrintTo(const AnchorCase& c, std::ostream* os) {
    *os << "anchor " << static_cast<int>(c.anchor);
}

// The enum value is the index into the table, so the names must stay in the enum's order, row by
// row from UpperLeft = 0 to LowerRight = 8. GoogleTest needs each name to be unique within the
// suite.
std::string AnchorName(const ::testing::TestParamInfo<AnchorCase>& i) {
    static const char* kNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                   "MiddleLeft", "MiddleCenter", "MiddleRight",
                                   "LowerLeft",  "LowerCenter",  "LowerRight"};
    return kNames[static_cast<int>(i.param.anchor)];
}

class TextAnchorTest : public TextLayoutTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(TextAnchorTest, PlacesTheBlockAtItsAnchor) {
    TextSettings s = Box(200, 100);
    // The box is moved off the origin so that a layout which ignored the rectangle's x or y would
    // fail.
    s.rect = Rect(10, 20, 200, 100);
    s.alignment = GetParam().anchor;
    const TextLayout l = TextGenerator::Layout("Hi there", s);
    ASSERT_EQ(l.lines.size(), 1u);
    const TextLine& line = l.lines[0];
    EXPECT_NEAR(l.characters[0].cursor.x, 10 + (200 - line.width) * GetParam().h, 1.0);
    // The top edge is at 20 + 100 = 120 and the block hangs down from it: a block 24 high with v =
    // 0.5 has its top at 120 - 76 × 0.5 = 82.
    EXPECT_NEAR(line.top, 120 - (100 - l.printedSize.y) * GetParam().v, 1.0);
    // Glyph quads may reach one unit past the box edges at 10 and 210, because their outlines need
    // not coincide with the pen positions.
    for (const TextQuad& q : l.quads) {
        EXPECT_GE(q.rect.XMin(), 9.0f);
        EXPECT_LE(q.rect.XMax(), 211.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Nine, TextAnchorTest,
                         ::testing::Values(AnchorCase{TextAnchor::UpperLeft, 0, 0},
                                           AnchorCase{TextAnchor::UpperCenter, 0.5f, 0},
                                           AnchorCase{TextAnchor::UpperRight, 1, 0},
                                           AnchorCase{TextAnchor::MiddleLeft, 0, 0.5f},
                                           AnchorCase{TextAnchor::MiddleCenter, 0.5f, 0.5f},
                                           AnchorCase{TextAnchor::MiddleRight, 1, 0.5f},
                                           AnchorCase{TextAnchor::LowerLeft, 0, 1},
                                           AnchorCase{TextAnchor::LowerCenter, 0.5f, 1},
                                           AnchorCase{TextAnchor::LowerRight, 1, 1}),
                         AnchorName);

TEST_F(TextLayoutTest, WrapsAtBlanksCjkAndInsideWordsTooLongForALine) {
    const TextSettings s = Box(120, 1000);
    std::string wrapped;
    EXPECT_TRUE(TextGenerator::Wrap("one two three four five", s, &wrapped));
    // The line break replaces the blank it breaks at, so no line ends or starts with a space.
    EXPECT_EQ(wrapped, "one two\nthree four\nfive");
    const TextLayout words = TextGenerator::Layout("one two three four five", s);
    ASSERT_EQ(words.lines.size(), 3u);
    for (const TextLine& line : words.lines) EXPECT_LE(line.width, 120.0f);

    // Ideographs break between any two characters.
    const TextLayout cjk = TextGenerator::Layout("正在检查更新下载资源中解压文件中", s);
    // At about 20 units a character, six fit into 120, so these sixteen need at least three lines.
    EXPECT_GE(cjk.lines.size(), 3u);
    for (const TextLine& line : cjk.lines) EXPECT_LE(line.width, 120.0f);

    // A word wider than the box is cut where it reaches the edge.
    const TextLayout longWord = TextGenerator::Layout("Supercalifragilistic", s);
    EXPECT_GE(longWord.lines.size(), 2u);
    EXPECT_LE(longWord.lines[0].width, 120.0f);
    // Guards against a cut that comes far too early, such as one character a line, which the width
    // check alone would accept.
    EXPECT_GT(longWord.lines[0].characterCount, 3);

    // Overflow keeps one line.
    TextSettings wide = s;
    wide.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(TextGenerator::Layout("one two three four five", wide).lines.size(), 1u);
}

TEST_F(TextLayoutTest, LineBreaksAreCharactersOfTheLinesTheyEnd) {
    // The indices are a 0, b 1, break 2, break 3, c 4, d 5, break 6. The first line therefore
    // holds three characters, the blank line one, the third starts at 4, and the final break opens
    // an empty fourth line.
    const TextLayout l = TextGenerator::Layout("ab\n\ncd\n", Box(300, 300));
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[0].characterCount, 3);
    EXPECT_EQ(l.lines[1].characterCount, 1);
    EXPECT_EQ(l.lines[2].firstCharacter, 4);
    EXPECT_EQ(l.lines[3].characterCount, 0);
    // The upper baseline comes first in the subtraction because y points up, which makes the
    // difference positive.
    EXPECT_NEAR(l.lines[0].baseline - l.lines[1].baseline, LineHeight(), 1.0);
    // Only a, b, c and d have quads; the three breaks have none.
    EXPECT_EQ(l.quads.size(), 4u);
}

TEST_F(TextLayoutTest, TruncationKeepsTheLinesThatFitAndSaysItDidNotFit) {
    const std::string text = "one\ntwo\nthree\nfour\nfive";
    // Two and a half line heights leave room for two whole lines; a line that fits only in part is
    // dropped.
    TextSettings s = Box(300, LineHeight() * 2.5f);
    const TextLayout cut = TextGenerator::Layout(text, s);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ(cut.visibleCharacters, 8);  // "one\ntwo\n"
    // Index 9 is the 'h' of "three". A character that was cut off keeps its entry, but its line is
    // -1.
    EXPECT_EQ(cut.characters[9].line, -1);
    std::string wrapped;
    // Wrap returns whether everything fitted, and still writes the part that did.
    EXPECT_FALSE(TextGenerator::Wrap(text, s, &wrapped));
    EXPECT_EQ(wrapped, "one\ntwo\n");

    s.verticalOverflow = VerticalWrapMode::Overflow;
    const TextLayout all = TextGenerator::Layout(text, s);
    EXPECT_EQ(all.lines.size(), 5u);
    EXPECT_FALSE(all.fits);  // all shown, but taller than the box

    // The line limit holds even though vertical overflow would otherwise show all five lines.
    s.maxLines = 3;
    EXPECT_EQ(TextGenerator::Layout(text, s).lines.size(), 3u);
}

TEST_F(TextLayoutTest, FitModesShrinkTheSizeOrResizeTheBox) {
    const std::string text = "Your client is out of date, please upgrade to the latest version.";
    TextSettings s = Box(200, 60, 40);
    EXPECT_FALSE(TextGenerator::Layout(text, s).fits);

    s.fit = TextFit::Shrink;
    const TextLayout shrunk = TextGenerator::Layout(text, s);
    EXPECT_TRUE(shrunk.fits);
    EXPECT_LT(shrunk.fontSize, 40);
    EXPECT_LE(shrunk.printedSize.y, 60.0f);
    // The largest size that fits: one more does not.
    TextSettings bigger = s;
    // Shrinking has to be off here, or the layout would go back to the smaller size and fit again.
    bigger.fit = TextFit::None;
    bigger.fontSize = shrunk.fontSize + 1;
    EXPECT_FALSE(TextGenerator::Layout(text, bigger).fits);

    // The minimum wins over fitting: the search stops at 30 even when the text would need a
    // smaller size.
    s.minFontSize = 30;
    EXPECT_EQ(TextGenerator::Layout(text, s).fontSize, 30);

    // The box follows the text, so nothing wraps and the width becomes that of the single line.
    // The height changes from the top edge at y = 60 downwards.
    s.fit = TextFit::ResizeFreely;
    s.fontSize = 20;
    const TextLayout freely = TextGenerator::Layout(text, s);
    EXPECT_EQ(freely.lines.size(), 1u);
    EXPECT_TRUE(freely.fits);
    EXPECT_FLOAT_EQ(freely.rect.width, freely.printedSize.x);
    EXPECT_FLOAT_EQ(freely.rect.YMax(), 60.0f);  // the top stays

    // The width of 200 stays and still wraps the text; only the height is set to what the lines
    // take.
    s.fit = TextFit::ResizeHeight;
    const TextLayout taller = TextGenerator::Layout(text, s);
    EXPECT_GT(taller.lines.size(), 1u);
    EXPECT_FLOAT_EQ(taller.rect.width, 200.0f);
    EXPECT_FLOAT_EQ(taller.rect.height, taller.printedSize.y);
}

// quadColours has one entry for each quad drawn, so its length also states how many characters are
// visible.
struct MarkupCase {
    std::string name;
    std::string text;
    bool richText, encoding;
    std::vector<Color> quadColours;
};

class TextMarkupTest : public TextLayoutTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(TextMarkupTest, ColoursTheQuadsAndHidesTheTags) {
    TextSettings s = Box(600, 100);
    s.richText = GetParam().richText;
    s.encoding = GetParam().encoding;
    // The half-transparent base shows where alpha comes from: a six-digit colour tag keeps the 0.5
    // of the text, while an eight-digit one brings its own. For 80 that is 128 / 255, about 0.502;
    // multiplied by the base it would be 0.25 and fail.
    s.color = Color(1, 1, 1, 0.5f);
    const TextLayout l = TextGenerator::Layout(GetParam().text, s);
    // The counts must match before the loop, which uses the same index for both lists.
    ASSERT_EQ(l.quads.size(), GetParam().quadColours.size());
    for (std::size_t i = 0; i < l.quads.size(); ++i) {
        const Color want = GetParam().quadColours[i];
        EXPECT_NEAR(l.quads[i].color.r, want.r, 0.01) << i;
        EXPECT_NEAR(l.quads[i].color.g, want.g, 0.01) << i;
        EXPECT_NEAR(l.quads[i].color.b, want.b, 0.01) << i;
        EXPECT_NEAR(l.quads[i].color.a, want.a, 0.01) << i;
    }
    // One entry per code point of the source, tags included.
    EXPECT_EQ(l.characters.size(), TextGenerator::Decode(GetParam().text).size());
}

const Color kBase(1, 1, 1, 0.5f);
const Color kRed(1, 0, 0, 0.5f);
const Color kGreen(0, 1, 0, 0.5f);

// Nested colours behave as a stack: a closing tag or [-] returns to the colour before it. Markup
// that isn't recognised is drawn as text, so "<blink>a" gives eight quads and "[ff00]a" seven.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextMarkupTest,
    ::testing::Values(
        MarkupCase{
            "RichColour", "a<color=#ff0000>bc</color>d", true, false, {kBase, kRed, kRed, kBase}},
        MarkupCase{"RichColourWithAlpha",
                   "<color=#00ff0080>x</color>",
                   true,
                   false,
                   {Color(0, 1, 0, 0.5f)}},
        MarkupCase{"RichNamedNested",
                   "<color=red>a<color=lime>b</color>c</color>",
                   true,
                   false,
                   {kRed, kGreen, kRed}},
        MarkupCase{"RichBoldAndSize", "<b>a</b><size=30>b</size>", true, false, {kBase, kBase}},
        MarkupCase{"EncodingColour", "[ff0000]ab[-]c", false, true, {kRed, kRed, kBase}},
        MarkupCase{"EncodingNested",
                   "[ff0000]a[00ff00]b[-]c[-]d",
                   false,
                   true,
                   {kRed, kGreen, kRed, kBase}},
        MarkupCase{"UnknownTagsAreText",
                   "<blink>a",
                   true,
                   false,
                   {kBase, kBase, kBase, kBase, kBase, kBase, kBase, kBase}},
        MarkupCase{"MalformedColourIsText",
                   "[ff00]a",
                   false,
                   true,
                   {kBase, kBase, kBase, kBase, kBase, kBase, kBase}},
        MarkupCase{"MarkupOffDrawsTheTags",
                   "[ff0000]a",
                   false,
                   false,
                   {kBase, kBase, kBase, kBase, kBase, kBase, kBase, kBase, kBase}}),
    [](const ::testing::TestParamInfo<MarkupCase>& i) { return i.param.name; });

TEST_F(TextLayoutTest, LetterSpacingLineSpacingAndKerningMoveThePen) {
    TextSettings s = Box(600, 300);
    const TextLayout plain = TextGenerator::Layout("abc\nd", s);
    s.spacingX = 4;
    const TextLayout spaced = TextGenerator::Layout("abc\nd", s);
    // The k-th character of a line moves by k × 4; the next line starts again.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(spaced.characters[k].cursor.x - plain.characters[k].cursor.x, 4.0f * k, 1.0);
    // Index 3 is the line break, so index 4 is 'd', the first character of the second line, which
    // has no spacing before it.
    EXPECT_NEAR(spaced.characters[4].cursor.x, plain.characters[4].cursor.x, 0.01);

    s.spacingX = 0;
    s.lineSpacing = 2;
    const TextLayout doubled = TextGenerator::Layout("abc\nd", s);
    EXPECT_NEAR(doubled.lines[0].baseline - doubled.lines[1].baseline,
                2 * (plain.lines[0].baseline - plain.lines[1].baseline), 1.0);

    s.lineSpacing = 1;
    const float av = TextGenerator::PreferredWidth("AV", s);
    const float a = TextGenerator::PreferredWidth("A", s);
    const float v = TextGenerator::PreferredWidth("V", s);
    // Kerning pulls the V under the arm of the A, so the pair is narrower than the two letters
    // measured alone, by more than half a unit.
    EXPECT_LT(av, a + v - 0.5f);
}

TEST_F(TextLayoutTest, PreferredSizesMeasureWithoutAndWithWrapping) {
    // The box is only 10 high, less than one line, to show that PreferredHeight takes the width
    // from the box but ignores its height. PreferredWidth ignores the width as well and measures a
    // single line.
    const TextSettings s = Box(120, 10);
    const std::string text = "one two three four five";
    const float w = TextGenerator::PreferredWidth(text, s);
    EXPECT_GT(w, 200.0f);
    const float h = TextGenerator::PreferredHeight(text, s);
    EXPECT_NEAR(h, 3 * LineHeight(), 1.0);  // three lines at 120 wide, the box's height aside
    EXPECT_EQ(TextGenerator::PreferredWidth("", s), 0.0f);
    EXPECT_EQ(TextGenerator::PreferredHeight("", s), 0.0f);
}

// Past the font's largest pixel size the glyphs are drawn from smaller pixels, scaled up: the
// text keeps its size in layout units.
TEST_F(TextLayoutTest, ATextShownLargerThanTheLargestPixelSizeKeepsItsSize) {
    const std::string text = "Wrap this text";
    TextSettings s = Box(1000, 200, 40);
    const float w1 = TextGenerator::PreferredWidth(text, s);
    const float h1 = TextGenerator::PreferredHeight(text, s);
    s.scaleFactor = 27;  // 1080 pixels an em, more than Font::kMaxPixelSize
    const float w27 = TextGenerator::PreferredWidth(text, s);
    const float h27 = TextGenerator::PreferredHeight(text, s);
    // Scaled glyphs have rounded metrics, so the sizes may differ by 3 percent; a size capped at
    // the largest pixel size would be off by far more.
    EXPECT_NEAR(w27, w1, w1 * 0.03f);
    EXPECT_NEAR(h27, h1, h1 * 0.03f);
    const TextLayout big = TextGenerator::Layout(text, s);
    ASSERT_FALSE(big.quads.empty());
    EXPECT_NEAR(big.quads[0].rect.height,
                TextGenerator::Layout(text, Box(1000, 200, 40)).quads[0].rect.height, 2.0f);
}

TEST_F(TextLayoutTest, VertexStreamHasSixVerticesPerCharacterInQuadOrder) {
    TextSettings s = Box(300, 100);
    s.richText = true;
    const std::string text = "A <b>b</b>\nc";
    const TextLayout l = TextGenerator::Layout(text, s);
    const auto stream = l.VertexStream();
    // The text has twelve code points, seven of them in tags, so the stream has 72 vertices.
    // Hidden characters keep their six, which lets an effect find character k at 6 × k.
    ASSERT_EQ(stream.size(), TextGenerator::Decode(text).size() * 6);
    const TextQuad& q = l.quads[0];
    // Two triangles make the quad: top-left, top-right, bottom-right, then bottom-right,
    // bottom-left, top-left. Slots 3 and 5 repeat slots 2 and 0.
    EXPECT_EQ(stream[0].position, Vector2(q.rect.XMin(), q.rect.YMax()));  // top-left
    EXPECT_EQ(stream[1].position, Vector2(q.rect.XMax(), q.rect.YMax()));
    EXPECT_EQ(stream[2].position, Vector2(q.rect.XMax(), q.rect.YMin()));
    EXPECT_EQ(stream[3].position, stream[2].position);
    EXPECT_EQ(stream[4].position, Vector2(q.rect.XMin(), q.rect.YMin()));
    EXPECT_EQ(stream[5].position, stream[0].position);
    EXPECT_EQ(stream[0].uv, Vector2(q.uv.XMin(), q.uv.YMax()));
    // The blank after "A" is six copies of its pen position.
    for (int k = 6; k < 12; ++k) EXPECT_EQ(stream[k].position, l.characters[1].cursor);
}

TEST_F(TextLayoutTest, AMegabyteOfTextIsABoundedLayoutWithALogLine) {
    std::string huge(1 << 20, 'x');
    // A blank after each seven letters gives the wrapping places to break, so the text isn't one
    // endless word.
    for (std::size_t i = 7; i < huge.size(); i += 8) huge[i] = ' ';
    TextSettings s = Box(400, 300);
    // Fitting may try several sizes, yet the limit must be reported only once for the whole call.
    s.fit = TextFit::Shrink;
    LogCapture log;
    const TextLayout l = TextGenerator::Layout(huge, s);
    EXPECT_TRUE(l.cutAtLimit);
    EXPECT_FALSE(l.fits);
    EXPECT_EQ(l.characters.size(), TextLayout::kMaxCharacters);
    const auto warnings = log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Text of 1048576 bytes is laid out only up to its first 65536 characters");
}

TEST_F(TextLayoutTest, BadBytesAndNoFontAreHarmless) {
    // 0xff can't start a character and becomes one U+FFFD. 0xc3 asks for a continuation byte that
    // '(' isn't, so it too becomes U+FFFD and the '(' is kept. The last three bytes are a valid
    // character.
    EXPECT_EQ(TextGenerator::Decode("a\xff\xc3(b\xe4\xb8\xad"),
              (std::u32string{U'a', 0xFFFD, 0xFFFD, U'(', U'b', U'中'}));
    TextSettings s = Box(100, 100);
    s.font = nullptr;
    const TextLayout none = TextGenerator::Layout("text", s);
    EXPECT_TRUE(none.quads.empty());
    EXPECT_EQ(none.texture, nullptr);
}

}  // namespace
