// Grids, wrap content, labels and progress bars: cell positions by arrangement, pivot and
// sorting; lines that wrap to the other end as the clip moves (and stop at the data's ends);
// labels' overflow rules through a layout engine; bars showing their value on the foreground.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/mono_text_layout.h"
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

class UILabelTest : public ::testing::Test {
  protected:
    UILabelTest() {
        engine::UITextLayout::Install(std::make_shared<uitest::MonoTextLayout>());
        toolkit::UIPanel* p = w.Panel("Panel");
        label = ToolkitWorld::Under("Label", &p->Owner())->AddComponent<toolkit::UILabel>();
        label->SetFontSize(4);
        label->SetDimensions(6, 4);
        label->SetText("abcdef");
    }
    ~UILabelTest() override { engine::UITextLayout::Install(nullptr); }

    ToolkitWorld w;
    toolkit::UILabel* label = nullptr;
};

TEST_F(UILabelTest, OverflowRulesSetThePrintedSize) {
    using O = toolkit::UILabel::Overflow;
    // Characters are fontSize / 2 wide and fontSize high; the label is 6 × 4.
    const struct {
        O overflow;
        Vector2 printed;
        const char* shown;
        int fontSize, width, height;
    } cases[] = {
        // At half the size the six characters fit on one line.
        {O::ShrinkContent, {6, 2}, "abcdef", 2, 6, 4},
        {O::ClampContent, {6, 4}, "abc", 4, 6, 4},
        {O::ResizeFreely, {12, 4}, "abcdef", 4, 12, 4},
        {O::ResizeHeight, {6, 8}, "abcdef", 4, 6, 8},
    };
    for (const auto& c : cases) {
        label->SetDimensions(6, 4);
        label->SetOverflowMethod(c.overflow);
        SCOPED_TRACE(static_cast<int>(c.overflow));
        EXPECT_EQ(label->printedSize(), c.printed);
        EXPECT_EQ(label->processedText(), c.shown);
        EXPECT_EQ(label->finalFontSize(), c.fontSize);
        EXPECT_EQ(label->width(), c.width);
        EXPECT_EQ(label->height(), c.height);
    }
    label->SetDimensions(6, 4);
    std::string final;
    EXPECT_FALSE(label->Wrap("abcdefgh", final));
    EXPECT_EQ(final, "abc");
}

TEST_F(UILabelTest, TheTextsQuadsAndItsShadowAreDrawn) {
    label->SetOverflowMethod(toolkit::UILabel::Overflow::ResizeFreely);
    label->SetText("a[ff0000]b[-]");
    label->SetEffectStyle(toolkit::UILabel::Effect::Shadow);
    engine::DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    // Thirteen code points, tags included, four vertices each; the shadow copies all of them.
    EXPECT_EQ(list.Calls()[0].vertices.size(), 2u * 52u);
    EXPECT_EQ(label->printedSize(), Vector2(4, 4));
    // Without a layout engine nothing is drawn and nothing is measured.
    engine::UITextLayout::Install(nullptr);
    label->SetText("other");
    EXPECT_EQ(label->printedSize(), Vector2(0, 0));
    EXPECT_EQ(w.Draw().Calls().size(), 0u);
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
