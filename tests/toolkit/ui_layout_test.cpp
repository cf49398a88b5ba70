// Grids, wrap content, labels and progress bars: cell positions by arrangement, pivot and
// sorting; lines that wrap to the other end as the clip moves (and stop at the data's ends);
// labels' overflow rules and effects through the text layout; bars showing their value on the
// foreground.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/raster_test_util.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_scroll_view.h"
#include "toolkit/ui_wrap_content.h"

namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using toolkit::UIGrid;
using toolkittest::ToolkitWorld;

std::vector<Vector3> Positions(const UIGrid& g) {
    std::vector<Vector3> out;
    for (engine::Transform* t : g.GetChildList()) out.push_back(t->LocalPosition());
    return out;
}

TEST(UIGridTest, PlacesCellsByArrangementPivotAndSorting) {
    ToolkitWorld w;
    SceneObject* go = ToolkitWorld::Under("Grid", w.root());
    auto* grid = go->AddComponent<UIGrid>();
    for (const char* name : {"e", "d", "c", "b", "a"}) ToolkitWorld::Under(name, go);
    grid->cellWidth = 10;
    grid->cellHeight = 20;
    grid->maxPerLine = 2;
    int reposition = 0;
    grid->onReposition = [&] { ++reposition; };
    grid->Reposition();
    EXPECT_EQ(
        Positions(*grid),
        (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}, {0, -20, 0}, {10, -20, 0}, {0, -40, 0}}));
    // Centred: the block of 2 × 3 cells around the origin.
    grid->pivot = toolkit::Pivot::Center;
    grid->arrangement = UIGrid::Arrangement::Vertical;
    grid->Reposition();
    // Columns of two: three columns, two rows.
    EXPECT_EQ(
        Positions(*grid),
        (std::vector<Vector3>{{-10, 10, 0}, {-10, -10, 0}, {0, 10, 0}, {0, -10, 0}, {10, 10, 0}}));
    grid->sorting = UIGrid::Sorting::Alphabetic;
    go->GetTransform().Find("c")->Owner().SetActive(false);
    grid->Reposition();
    auto list = grid->GetChildList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->Owner().Name(), "a");
    EXPECT_EQ(list[2]->Owner().Name(), "d");
    EXPECT_EQ(reposition, 3);
    // Its first frame repositions it (which serves a request too); later requests wait for
    // the next frame.
    grid->repositionNow = true;
    w.ui().Frames();
    EXPECT_EQ(reposition, 4);
    grid->repositionNow = true;
    w.ui().Frames();
    EXPECT_EQ(reposition, 5);
    EXPECT_FALSE(grid->repositionNow);
}

class UIWrapContentTest : public ::testing::Test {
  protected:
    UIWrapContentTest() {
        view = ToolkitWorld::Under("View", w.root());
        panel = view->AddComponent<toolkit::UIPanel>();
        panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
        panel->SetBaseClipRegion({0, 0, 20, 40});
        panel->SetClipSoftness({0, 0});
        sv = view->AddComponent<toolkit::UIScrollView>();
        sv->movement = toolkit::UIScrollView::Movement::Vertical;
        // The lines sit 15 … -15 around the view's centre.
        SceneObject* content = ToolkitWorld::Under("Content", view, {0, 15, 0});
        for (const char* name : {"0", "1", "2", "3"}) ToolkitWorld::Under(name, content);
        wrap = content->AddComponent<toolkit::UIWrapContent>();
        wrap->itemSize = 10;
        wrap->cullContent = false;
        wrap->onInitializeItem = [this](SceneObject* go, int, int real) {
            bound.push_back(go->Name() + "@" + std::to_string(real));
        };
        w.ui().Frames();
    }

    ToolkitWorld w;
    SceneObject* view = nullptr;
    toolkit::UIPanel* panel = nullptr;
    toolkit::UIScrollView* sv = nullptr;
    toolkit::UIWrapContent* wrap = nullptr;
    std::vector<std::string> bound;
};

TEST_F(UIWrapContentTest, ALineThatLeavesTheViewWrapsToTheOtherEnd) {
    // Laid out downwards from the origin on its first frame, every line bound once.
    EXPECT_EQ(bound, (std::vector<std::string>{"0@0", "1@-1", "2@-2", "3@-3", "0@0", "1@-1", "2@-2",
                                               "3@-3"}));
    bound.clear();
    // 15 up: line 0 is 30 above the view's centre, past the half-span of 20; line 1 at 20
    // is not.
    sv->MoveRelative({0, 15, 0});
    EXPECT_EQ(bound, std::vector<std::string>{"0@-4"});
    EXPECT_EQ(view->GetTransform().Find("Content/0")->LocalPosition().y, -40);
    EXPECT_FALSE(sv->restrictWithinPanel);
}

TEST_F(UIWrapContentTest, TheIndexRangeHoldsLinesBackAndTheViewMeetsTheEnd) {
    bound.clear();
    wrap->minIndex = -3;
    wrap->maxIndex = 0;
    sv->MoveRelative({0, 15, 0});
    EXPECT_TRUE(bound.empty());
    EXPECT_EQ(view->GetTransform().Find("Content/0")->LocalPosition().y, 0);
    EXPECT_TRUE(sv->restrictWithinPanel);
}

// Labels in DejaVu Sans Mono: every character is one advance wide, so the sizes follow from
// the font's own numbers.
class UILabelTest : public ::testing::Test {
  protected:
    UILabelTest() {
        toolkit::UIPanel* p = w.Panel("Panel");
        label = ToolkitWorld::Under("Label", &p->Owner())->AddComponent<toolkit::UILabel>();
        label->SetFontSize(20);
        if (!font) return;
        label->SetFont(font.get());
        advance = font->Glyph(U'a', 20)->advance;
        line = font->Metrics(20).lineHeight;
        // Three characters and one line fit, four and two do not.
        width = static_cast<int>(3 * advance) + 1;
        height = static_cast<int>(line) + 1;
        label->SetDimensions(width, height);
        label->SetText("abcdef");
    }
    void SetUp() override {
        ASSERT_NE(font, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    }

    std::unique_ptr<engine::Font> font = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ToolkitWorld w;
    toolkit::UILabel* label = nullptr;
    float advance = 0, line = 0;
    int width = 0, height = 0;
};

TEST_F(UILabelTest, OverflowRulesSetThePrintedSize) {
    using O = toolkit::UILabel::Overflow;
    const struct {
        O overflow;
        Vector2 printed;
        const char* shown;
        int width, height;
    } cases[] = {
        {O::ClampContent, {3 * advance, line}, "abc", width, height},
        {O::ResizeFreely,
         {6 * advance, line},
         "abcdef",
         static_cast<int>(std::ceil(6 * advance)),
         static_cast<int>(std::ceil(line))},
        {O::ResizeHeight,
         {3 * advance, 2 * line},
         "abcdef",
         width,
         static_cast<int>(std::ceil(2 * line))},
    };
    for (const auto& c : cases) {
        label->SetDimensions(width, height);
        label->SetOverflowMethod(c.overflow);
        SCOPED_TRACE(static_cast<int>(c.overflow));
        EXPECT_NEAR(label->printedSize().x, c.printed.x, 0.01f);
        EXPECT_NEAR(label->printedSize().y, c.printed.y, 0.01f);
        EXPECT_EQ(label->processedText(), c.shown);
        EXPECT_EQ(label->finalFontSize(), 20);
        EXPECT_EQ(label->width(), c.width);
        EXPECT_EQ(label->height(), c.height);
    }
    label->SetDimensions(width, height);
    std::string final;
    EXPECT_FALSE(label->Wrap("abcdefgh", final));
    EXPECT_EQ(final, "abc");
}

TEST_F(UILabelTest, ShrinkContentTakesTheLargestSizeAtWhichAllOfItFits) {
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ShrinkContent);
    const int size = label->finalFontSize();
    ASSERT_LT(size, 20);
    EXPECT_LE(label->printedSize().x, static_cast<float>(width));
    EXPECT_LE(label->printedSize().y, static_cast<float>(height));
    std::string shown = label->processedText();
    std::erase(shown, '\n');
    EXPECT_EQ(shown, "abcdef");
    EXPECT_EQ(label->width(), width);
    // One size up, it no longer fits.
    std::string final;
    label->SetFontSize(size + 1);
    EXPECT_FALSE(label->Wrap("abcdef", final));
    label->SetFontSize(size);
    EXPECT_TRUE(label->Wrap("abcdef", final));
}

TEST_F(UILabelTest, TheTextsQuadsAndItsShadowAreDrawnFromTheFontsAtlas) {
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ResizeFreely);
    label->SetText("a[ff0000]b[-]");
    label->SetEffectStyle(toolkit::UILabel::Effect::Shadow);
    label->SetEffectColor({0, 0, 1, 0.5f});
    engine::DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    const engine::DrawCall& call = list.Calls()[0];
    EXPECT_EQ(call.texture, font->AtlasTexture());
    EXPECT_EQ(label->mainTexture(), font->AtlasTexture());
    // Two glyphs of four vertices, the tags drawing nothing; the shadow's copies come first,
    // one unit right and down.
    ASSERT_EQ(call.vertices.size(), 16u);
    EXPECT_EQ(call.vertices[0].color, engine::Color(0, 0, 1, 0.5f));
    EXPECT_EQ(call.vertices[8].color, engine::Color(1, 1, 1, 1));
    EXPECT_EQ(call.vertices[12].color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(call.vertices[0].position - call.vertices[8].position, Vector2(1, -1));
    EXPECT_NEAR(label->printedSize().x, 2 * advance, 0.01f);
    // The label's colour tints tagged and untagged text alike.
    label->SetColor({0.5f, 0.5f, 0.5f, 1});
    const engine::DrawCall tinted = w.Draw().Calls()[0];
    EXPECT_EQ(tinted.vertices[8].color, engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(tinted.vertices[12].color, engine::Color(0.5f, 0, 0, 1));
    // Without a font (the world's package carries none) nothing is drawn or measured.
    label->SetFont(nullptr);
    label->SetText("other");
    EXPECT_EQ(label->printedSize(), Vector2(0, 0));
    EXPECT_EQ(w.Draw().Calls().size(), 0u);
}

TEST_F(UILabelTest, ALabelFilledBeforeTheAtlasGrewIsFilledAgainInTheSameFrame) {
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ResizeFreely);
    label->SetText("a");
    label->SetDepth(0);
    // Filled after the first label, in the same frame: 40 glyphs of 120 pixels do not fit the
    // first 256 x 256 atlas.
    auto* big =
        ToolkitWorld::Under("Big", &label->panel()->Owner())->AddComponent<toolkit::UILabel>();
    big->SetFont(font.get());
    big->SetFontSize(120);
    big->SetDepth(1);
    big->SetOverflowMethod(toolkit::UILabel::Overflow::ResizeFreely);
    w.Draw();
    // Both change, and the picture is drawn before the next frame.
    label->SetText("b");
    big->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&@");
    const std::uint64_t before = font->AtlasGeneration();
    engine::DrawList list;
    w.ui().runtime().Drawing().Collect(list, {64, 32});
    ASSERT_NE(font->AtlasGeneration(), before);
    ASSERT_FALSE(list.Calls().empty());
    // The small label's 'b' samples where the grown atlas holds it.
    engine::TextSettings s = label->LayoutSettings();
    s.fit = engine::TextFit::None;
    const engine::TextLayout fresh = engine::TextGenerator::Layout("b", s);
    ASSERT_EQ(fresh.quads.size(), 1u);
    const engine::DrawVertex& v = list.Calls()[0].vertices[0];
    EXPECT_FLOAT_EQ(v.uv.x, fresh.quads[0].uv.XMin());
    EXPECT_FLOAT_EQ(v.uv.y, fresh.quads[0].uv.YMin());
}

TEST_F(UILabelTest, AMegabyteOfTextShowsItsFirstCharactersWithOneWarning) {
    std::string huge(1 << 20, 'x');
    for (std::size_t i = 7; i < huge.size(); i += 8) huge[i] = ' ';
    enginetest::LogCapture log;
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ClampContent);
    label->SetText(huge);
    ASSERT_FALSE(w.Draw().Calls().empty());
    // Clamped to the label: the first three characters.
    EXPECT_EQ(label->processedText(), "xxx");
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ResizeHeight);
    w.Draw();
    EXPECT_GT(label->height(), height);
    // One line, however often the text is laid out.
    std::vector<std::string> warnings;
    for (const std::string& line : log.Messages(engine::LogType::Warning))
        if (line.find("shown only up to") != std::string::npos) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("Label': its text of 1048576 bytes is shown only up to its first "
                               "65536 characters"),
              std::string::npos)
        << warnings[0];
}

TEST(UIProgressBarTest, TheForegroundShowsTheValue) {
    ToolkitWorld w;
    toolkit::UIPanel* p = w.Panel("Panel");
    auto* bar = ToolkitWorld::Under("Bar", &p->Owner())->AddComponent<toolkit::UIProgressBar>();
    toolkit::UISprite* fill = w.Sprite("Fill", &bar->Owner(), "plain", 20, 4);
    bar->foregroundWidget = engine::Handle<toolkit::UIWidget>(fill);
    int changes = 0;
    bar->onChange.emplace_back([&] { ++changes; });
    bar->SetValue(0.25f);
    EXPECT_EQ(fill->drawRegion(), engine::Vector4(0, 0, 0.25f, 1));
    engine::DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    EXPECT_NEAR(list.Calls()[0].vertices[2].position.x, 27, 1e-3);  // 22 + a quarter of 20
    fill->SetType(toolkit::UIBasicSprite::Type::Filled);
    bar->numberOfSteps = 5;
    bar->SetValue(0.6f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
    bar->SetValue(0.55f);
    EXPECT_EQ(changes, 2);
}

}  // namespace
