// The free scroll view on a toolkit screen of 300 × 500: its view clips the container's
// y 0 … 500 (the list object sits at y -250, its home), items are 60 high with their pivot at
// the top, and drags go through the UI camera to the items' drag forwarders.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_drag_scroll_view.h"
#include "toolkit/ui_panel.h"
#include "ui/lists/free_scroll_view.h"
#include "ui/lists/list_components.h"
#include "ui/lists/scroll_view_content.h"

namespace {

using engine::SceneObject;
using toolkittest::ToolkitWorld;

// Builds a vertical scroll list from a clipped panel, a container widget and one inactive template
// item, then drives it through Init, AddNewLine and simulated drags. Results are read from the
// list's parallel msgList and msgIndexList, from the container's child count, and from the indices
// that onSetData pushes into requested. Tests clear requested between steps so that it holds just
// the fills of the step being checked. Scrolling shows in the view's local y, which is -250 at
// home, while item positions stay local to the container.
class FreeScrollViewTest : public ::testing::Test {
  protected:
    FreeScrollViewTest() {
        shell::ListComponents::Register();
        view = ToolkitWorld::Under("Chat", w.root(), {0, -250, 0});
        auto* panel = view->AddComponent<toolkit::UIPanel>();
        panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
        // Centre y 250 and height 500 make the clip span local y 0 to 500; the view's own -250
        // then centres that range on the root.
        panel->SetBaseClipRegion({0, 250, 300, 500});
        panel->SetClipSoftness({0, 0});
        list = view->AddComponent<shell::FreeScrollView>();
        list->movement = toolkit::UIScrollView::Movement::Vertical;
        list->dragEffect = toolkit::UIScrollView::DragEffect::Momentum;
        auto* container = ToolkitWorld::Under("Container", view)->AddComponent<toolkit::UIWidget>();
        container->SetPivot(toolkit::Pivot::Top);
        list->container = engine::Handle<toolkit::UIWidget>(container);
        toolkit::UIWidget* item = w.Hittable("Message", w.root(), 300, 60, {});
        item->SetPivot(toolkit::Pivot::Top);
        item->Owner().AddComponent<toolkit::UIDragScrollView>();
        // Parentless and inactive, the template adds nothing to the container's child count and
        // takes no pointer hits.
        item->GetTransform().SetParent(nullptr, false);
        item->Owner().SetActive(false);
        list->itemTemplate = engine::Handle<engine::Object>(&item->Owner());
        list->onSetData = [this](SceneObject*, int index) { requested.push_back(index); };
        w.ui().Frames();
        list->AdjustHeight(500);
    }
    // Positions come in msgList order, newest first, so values rise from the front. Handles are
    // dereferenced unchecked, so the items must still be alive.
    std::vector<float> Ys() const {
        std::vector<float> out;
        for (const auto& h : list->msgList)
            out.push_back(h.Get()->GetTransform().LocalPosition().y);
        return out;
    }
    // A destroyed child still counts until its frame ends, so step a frame before expecting a
    // lower number.
    int Items() const {
        return static_cast<int>(list->container.Get()->GetTransform().ChildCount());
    }
    // Screen pixels, y up from the bottom edge.
    void DragDown(float by) {
        w.ui().Down(150, 450);
        // The first move repeats the press position, and the last one reaches the release point
        // when by is a multiple of 20: 400 gives 21 moves from 450 to 50.
        for (float y = 450; y >= 450 - by; y -= 20) w.ui().Move(150, y);
        w.ui().Up(150, 450 - by);
        w.ui().Frames(3);
    }
    void DragUp(float by) {
        w.ui().Down(150, 50);
        // Starting low leaves room to go up: 400 ends at 450 on the 500-high screen.
        for (float y = 50; y <= 50 + by; y += 20) w.ui().Move(150, y);
        w.ui().Up(150, 50 + by);
        w.ui().Frames(3);
    }

    ToolkitWorld w{300, 500};
    SceneObject* view = nullptr;
    shell::FreeScrollView* list = nullptr;
    std::vector<int> requested;
};

TEST_F(FreeScrollViewTest, InitShowsTheNewestSixteenNewestAtTheBottom) {
    list->Init(40);
    EXPECT_EQ(Items(), 16);
    ASSERT_EQ(list->msgIndexList.size(), 16u);
    EXPECT_EQ(list->msgIndexList.front(), 39);
    // Sixteen items counted down from 39 end at 39 - 15 = 24.
    EXPECT_EQ(list->msgIndexList.back(), 24);
    EXPECT_EQ(list->totalCount, 40);
    // The bottom item's bottom edge rests on the view's bottom edge.
    EXPECT_FLOAT_EQ(Ys().front(), 60);
    EXPECT_FLOAT_EQ(Ys().back(), 16 * 60);
}

TEST_F(FreeScrollViewTest, AFewItemsStackFromTheTopWithoutMovingTheList) {
    list->Init(5);
    // The 300 of items fit in the view's 500, so the oldest goes to the top at 500 and the newest
    // to 500 - 4 × 60 = 260.
    EXPECT_EQ(Ys(), (std::vector<float>{260, 320, 380, 440, 500}));
    EXPECT_EQ(list->msgIndexList, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_FLOAT_EQ(view->GetTransform().LocalPosition().y, -250);
}

TEST_F(FreeScrollViewTest, DraggingRecyclesOneItemPerStepAndStopsAtTheOldest) {
    list->Init(20);
    requested.clear();
    // The top item (y 960) comes within 150 of the view's top (500) after 310 down.
    DragDown(400);
    ASSERT_FALSE(requested.empty());
    EXPECT_EQ(list->msgList.size(), list->msgIndexList.size());
    EXPECT_EQ(Items(), 16);
    // Older items only, one below the other, down to 0 at the most.
    for (std::size_t i = 1; i < requested.size(); ++i)
        EXPECT_EQ(requested[i], requested[i - 1] - 1);
    // Init showed 19 down to 4, so the first older index to be fetched is 3.
    EXPECT_EQ(requested.front(), 3);
    // Only four older items exist, 240 of extra height, so these drags run well past the end and
    // test the stop at 0.
    for (int k = 0; k < 5; ++k) DragDown(400);
    EXPECT_EQ(*std::min_element(requested.begin(), requested.end()), 0);
    EXPECT_EQ(list->msgIndexList.back(), 0);
    // The shown indices stay one contiguous run, parallel to the items.
    for (std::size_t i = 1; i < list->msgIndexList.size(); ++i)
        EXPECT_EQ(list->msgIndexList[i], list->msgIndexList[i - 1] - 1);
    // Back down to the newest: it comes back in, never past the data.
    requested.clear();
    for (int k = 0; k < 6; ++k) DragUp(400);
    ASSERT_FALSE(requested.empty());
    EXPECT_LE(*std::max_element(requested.begin(), requested.end()), 19);
    EXPECT_EQ(list->msgIndexList.front(), 19);
}

TEST_F(FreeScrollViewTest, AppendingWhileScrolledBackOnlyCounts) {
    list->Init(40);
    for (int k = 0; k < 2; ++k) DragDown(300);
    const int bottom = list->msgIndexList.front();
    // Checks the setup: at least two items must have been recycled, or the append below would not
    // meet a list that is scrolled back.
    ASSERT_LT(bottom, 38);
    requested.clear();
    list->AddNewLine();
    EXPECT_EQ(list->totalCount, 41);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(list->msgIndexList.front(), bottom);
    EXPECT_EQ(Items(), 16);
}

TEST_F(FreeScrollViewTest, AppendingAtTheBottomRecyclesTheOldestAndResetRefillsFromTheNewest) {
    list->Init(40);
    requested.clear();
    list->AddNewLine();
    // The 41st line has index 40. It takes over the item of index 24, which leaves 40 down to 25
    // on show.
    EXPECT_EQ(requested, std::vector<int>{40});
    EXPECT_EQ(list->msgIndexList.front(), 40);
    EXPECT_EQ(list->msgIndexList.back(), 25);
    EXPECT_EQ(Items(), 16);
    requested.clear();
    list->ResetToBottom();
    ASSERT_EQ(requested.size(), 16u);
    // ResetToBottom asks for the newest line first, whereas Init asks for its oldest line first.
    EXPECT_EQ(requested.front(), 40);
    EXPECT_EQ(requested.back(), 25);
    EXPECT_FLOAT_EQ(view->GetTransform().LocalPosition().y, -250);
    list->ClearAndReset();
    w.ui().Frames();
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(list->totalCount, 0);
}

TEST_F(FreeScrollViewTest, WithoutATemplateLinesAreOnlyCountedWithOneLogLineUntilItIsSet) {
    // Kept so that the same template can be put back after the list has run without one.
    engine::Handle<engine::Object> tmpl = list->itemTemplate;
    list->itemTemplate = {};
    enginetest::LogCapture log;
    list->Init(5);
    list->AddNewLine();
    DragDown(200);
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(list->totalCount, 6);
    EXPECT_TRUE(list->msgList.empty());
    // Init, AddNewLine and the drag all meet the missing template, yet the error is logged once.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("itemTemplate"), std::string::npos);
    list->itemTemplate = tmpl;
    list->AddNewLine();
    EXPECT_EQ(Items(), 1);
    // Six lines were counted before, so the new one has index 6. The earlier lines are not filled
    // in afterwards.
    EXPECT_EQ(list->msgIndexList, std::vector<int>{6});
    EXPECT_EQ(requested, std::vector<int>{6});
}

TEST_F(FreeScrollViewTest, ARaisingFillIsLoggedAndTheOtherItemsStillFill) {
    list->onSetData = [this](SceneObject*, int index) {
        if (index == 2) throw std::runtime_error("bad message");
        requested.push_back(index);
    };
    enginetest::LogCapture log;
    list->Init(5);
    // The throw comes before the push, so 2 is missing here, although its item exists and keeps
    // its place in msgIndexList.
    EXPECT_EQ(requested, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(Items(), 5);
    EXPECT_EQ(list->msgIndexList, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"FreeScrollView 'Chat': onSetData failed for data index 2: "
                                       "bad message"});
    requested.clear();
    list->AddNewLine();
    EXPECT_EQ(requested, std::vector<int>{5});
    EXPECT_EQ(Items(), 6);
}

TEST(ScrollViewContent, StacksItsItemsDownwardsAndGrows) {
    ToolkitWorld w;
    shell::ListComponents::Register();
    SceneObject* content = ToolkitWorld::Under("Content", w.root());
    // The toolkit keeps a widget at least 2 high: the stack starts below that.
    auto* widget = content->AddComponent<toolkit::UIWidget>();
    widget->SetHeight(0);
    // Read back instead of assumed, because the widget raises the 0 to its own minimum and the
    // later sums start from that value.
    const float base = static_cast<float>(widget->height());
    auto* svc = content->AddComponent<shell::ScrollViewContent>();
    std::vector<float> ys;
    for (int h : {10, 20, 5}) {
        // The odd start position and the root parent show that AddNewLine both places and
        // reparents the item.
        auto* item = w.Sprite("Item", w.root(), "plain", 30, h, {7, 7, 0});
        svc->AddNewLine(&item->Owner());
        ys.push_back(item->GetTransform().LocalPosition().y);
        EXPECT_EQ(item->GetTransform().Parent(), &content->GetTransform());
    }
    // Each item sits at minus the height reached before it. With a base of 2 that is -2, -12 and
    // -32, and the widget ends 37 high.
    EXPECT_EQ(ys, (std::vector<float>{-base, -base - 10, -base - 30}));
    EXPECT_EQ(widget->height(), base + 35);
    svc->ClearAndReset();
    w.ui().Frames();
    EXPECT_EQ(content->GetTransform().ChildCount(), 0u);
    EXPECT_EQ(widget->height(), base);
}

}  // namespace
