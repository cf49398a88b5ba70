// The recycling list on a toolkit screen of 300 × 400 (one UI unit per pixel) on the virtual
// clock: line and cache counts, where LoadData puts its lines and what it binds, refreshes
// (in place, keeping the position, while inactive), resetting the view, the cells' link to
// their list, bad settings, pointer drags that wrap lines, and pull-to-refresh.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_panel.h"
#include "ui/lists/base_scroll_view_item.h"
#include "ui/lists/common_wrap_content.h"
#include "ui/lists/list_components.h"
#include "ui/lists/pull_refresh_wrap_scroll_view.h"
#include "ui/lists/wrap_scroll_view.h"

namespace {

using engine::SceneObject;
using shell::WrapScrollView;
using toolkit::UIScrollView;
using toolkittest::ToolkitWorld;

struct Bind {
    int dataIndex;
    int realIndex;
};

// A list whose view is the whole 300 × 400 screen; its cells are 100 × 100 sprites.
template <class List = WrapScrollView>
class ListWorld {
  public:
    explicit ListWorld(UIScrollView::Movement movement = UIScrollView::Movement::Vertical)
        : w(300, 400) {
        shell::ListComponents::Register();
        view = ToolkitWorld::Under("List", w.root());
        panel = view->AddComponent<toolkit::UIPanel>();
        panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
        panel->SetBaseClipRegion({0, 0, 300, 400});
        panel->SetClipSoftness({0, 0});
        list = view->AddComponent<List>();
        list->movement = movement;
        list->dragEffect = UIScrollView::DragEffect::Momentum;
        cell = &w.Sprite("Cell", w.root(), "plain", 100, 100)->Owner();
        cell->GetTransform().SetParent(nullptr, false);
        cell->SetActive(false);
        list->ItemRenderer = engine::Handle<engine::Object>(cell);
        list->onInitializeItem = [this](SceneObject* c, int dataIndex, int realIndex) {
            binds.push_back({dataIndex, realIndex});
            shown[c] = dataIndex;
        };
        w.ui().Frames();
    }

    // The data indices bound since the last call, by real index of their line.
    std::map<int, std::vector<int>> TakeBinds() {
        std::map<int, std::vector<int>> out;
        for (const Bind& b : binds) out[b.realIndex].push_back(b.dataIndex);
        binds.clear();
        return out;
    }
    int Lines() const {
        auto* wc = list->GetWrapContent();
        return wc ? static_cast<int>(wc->GetTransform().ChildCount()) : 0;
    }
    int ActiveCells() const {
        int n = 0;
        for (SceneObject* c : list->CacheItemList()) n += c->ActiveSelf() ? 1 : 0;
        return n;
    }

    // A vertical list, three to a line: every active cell shows the item of its line's place
    // (line r, counted 0, -1, … downwards, holds items -3r … -3r + 2), and the lines cover the
    // view (four lines of 100 within the clip region of 400).
    void ExpectCellsMatchTheirLines() {
        shell::CommonWrapContent* wc = list->GetWrapContent();
        ASSERT_NE(wc, nullptr);
        const float viewCentre = panel->clipOffset().y;
        int inView = 0;
        for (engine::Transform* line : list->GetGridList()) {
            const int real = wc->RealIndexOf(*line);
            const float y = line->LocalPosition().y;
            if (y >= viewCentre - 200 && y <= viewCentre + 200) ++inView;
            for (std::size_t i = 0; i < line->ChildCount(); ++i) {
                SceneObject* c = &line->GetChild(i)->Owner();
                if (!c->ActiveSelf()) continue;
                EXPECT_EQ(shown[c], -real * 3 + static_cast<int>(i)) << "line " << real;
            }
        }
        EXPECT_GE(inView, 4) << "view centre " << viewCentre;
    }
    // Pointer drags of 250 units upwards, further into the data, each left to settle.
    void DragIntoTheData(int times) {
        for (int k = 0; k < times; ++k) {
            w.ui().Down(150, 100);
            for (int y = 100; y <= 350; y += 25) w.ui().Move(150, static_cast<float>(y));
            w.ui().Up(150, 350);
            w.ui().Frames(20);
        }
    }
    float ViewY() const { return view->GetTransform().LocalPosition().y; }

    ToolkitWorld w;
    SceneObject* view = nullptr;
    toolkit::UIPanel* panel = nullptr;
    List* list = nullptr;
    SceneObject* cell = nullptr;
    std::vector<Bind> binds;
    std::map<SceneObject*, int> shown;  // the last data index each cell was bound to
};

// --- line and cache counts -------------------------------------------------------------------

struct CountCase {
    const char* name;
    int dataSize;
    int perLine;
    int cellHeight;
    int offsetCount;
    bool cacheCells;
    int lines;       // GetGridCountByDataSize
    int cacheLines;  // lines alive after a load
    int activeCells;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class LineCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(LineCountTest, KeepsTheLinesThatFitPlusTheMargin) {
    const CountCase& c = GetParam();
    ListWorld<> l;
    l.list->cellCountPerGrid = c.perLine;
    l.list->cellHeight = c.cellHeight;
    l.list->_rendererCacheOffsetCount = c.offsetCount;
    l.list->IsCacheItemCell = c.cacheCells;
    EXPECT_EQ(l.list->GetGridCountByDataSize(c.dataSize), c.lines);
    l.list->SetDataSize(c.dataSize);
    l.list->RefreshList();
    EXPECT_EQ(l.Lines(), c.cacheLines);
    EXPECT_EQ(static_cast<int>(l.list->CacheItemList().size()), c.cacheLines * c.perLine);
    EXPECT_EQ(l.ActiveCells(), c.activeCells);
}

INSTANTIATE_TEST_SUITE_P(Table, LineCountTest,
                         ::testing::Values(
                             // The last of 4 lines shows one cell and hides two.
                             CountCase{"TenItemsThreePerLine", 10, 3, 100, 2, true, 4, 4, 10},
                             // 400 / 100 = 4 lines fit, 2 more are kept.
                             CountCase{"ThirtyItemsKeepSixLines", 30, 3, 100, 2, true, 10, 6, 18},
                             // 400 / 150 = 2 fit (truncated), with 2 more.
                             CountCase{"TallLinesKeepFour", 100, 3, 150, 2, true, 34, 4, 12},
                             CountCase{"NoMarginKeepsWhatFits", 100, 4, 100, 0, true, 25, 4, 16},
                             CountCase{"OneItemOneLine", 1, 3, 100, 2, true, 1, 1, 1},
                             CountCase{"EmptyDataNoLines", 0, 3, 100, 2, true, 0, 0, 0},
                             // Without recycling every data item gets a line.
                             CountCase{"NoRecyclingOneLinePerItem", 7, 1, 100, 2, false, 7, 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- LoadData from an offset -----------------------------------------------------------------

struct LoadCase {
    const char* name;
    UIScrollView::Movement movement;
    int dataSize;
    int offset;
    int minIndex;
    int maxIndex;
    std::vector<int> indexList;
    toolkit::Pivot pivot;
    std::vector<int> itemsAtRealZero;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadDataTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadDataTest, PlacesTheOffsetLineAndBindsIt) {
    const LoadCase& c = GetParam();
    ListWorld<> l(c.movement);
    l.list->calcCellByPanelSize = false;
    l.list->SetDataSize(c.dataSize);
    l.list->RefreshList();
    // After the content node's first frame only sorting binds (once per line).
    l.w.ui().Frames();
    l.TakeBinds();
    l.list->LoadData(c.offset);
    auto* wc = l.list->GetWrapContent();
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->minIndex, c.minIndex);
    EXPECT_EQ(wc->maxIndex, c.maxIndex);
    EXPECT_EQ(l.list->_indexList, c.indexList);
    EXPECT_EQ(l.list->contentPivot, c.pivot);
    EXPECT_EQ(l.TakeBinds()[0], c.itemsAtRealZero);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadDataTest,
    ::testing::Values(
        // 30 items, 3 per line: 10 lines, 4 fit. Item 12 is on line 4, beyond the last screen.
        LoadCase{"VerticalFromItemTwelve",
                 UIScrollView::Movement::Vertical,
                 30,
                 12,
                 -5,
                 4,
                 {4, 3, 2, 1, 0, -1, -2, -3, -4, -5},
                 toolkit::Pivot::Top,
                 {12, 13, 14}},
        // Item 27 is on line 9, within the last screenful: pinned to the end.
        LoadCase{"VerticalFromItemTwentySevenPinsToTheEnd",
                 UIScrollView::Movement::Vertical,
                 30,
                 27,
                 0,
                 9,
                 {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                 toolkit::Pivot::Bottom,
                 {27, 28, 29}},
        LoadCase{"VerticalFromTheStart",
                 UIScrollView::Movement::Vertical,
                 30,
                 0,
                 -9,
                 0,
                 {0, -1, -2, -3, -4, -5, -6, -7, -8, -9},
                 toolkit::Pivot::Top,
                 {0, 1, 2}},
        // An offset past the data is taken as its last item.
        LoadCase{"VerticalOffsetPastTheEndIsClamped",
                 UIScrollView::Movement::Vertical,
                 30,
                 500,
                 0,
                 9,
                 {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                 toolkit::Pivot::Bottom,
                 {27, 28, 29}},
        LoadCase{"HorizontalFromTheStart",
                 UIScrollView::Movement::Horizontal,
                 30,
                 0,
                 0,
                 9,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                 toolkit::Pivot::Left,
                 {0, 1, 2}},
        LoadCase{"SingleLine",
                 UIScrollView::Movement::Vertical,
                 2,
                 1,
                 0,
                 1,
                 {0},
                 toolkit::Pivot::Top,
                 {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShowCase {
    const char* name;
    int offset;
    bool scrolledFirst;
    int topItem;  // the first item of the top line in view
};
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadDataShowsTest : public ::testing::TestWithParam<ShowCase> {};

// What the view shows after a load does not depend on where an earlier scroll left it: four
// whole lines, the offset's at the top (or the last at the bottom when pinned to the end).
TEST_P(LoadDataShowsTest, FourLinesFromTheOffsetWhereverTheViewWas) {
    const ShowCase& c = GetParam();
    ListWorld<> l;
    l.list->calcCellByPanelSize = false;
    l.list->SetDataSize(30);
    l.list->RefreshList();
    l.w.ui().Frames();
    if (c.scrolledFirst) {
        l.DragIntoTheData(1);
        ASSERT_GT(l.ViewY(), 350);
    }
    l.list->LoadData(c.offset);
    l.w.ui().Frames(2);
    const float centre = l.panel->clipOffset().y;
    std::map<float, int, std::greater<>> firstItemByY;
    for (engine::Transform* line : l.list->GetGridList()) {
        const float y = line->LocalPosition().y;
        SceneObject* first = &line->GetChild(0)->Owner();
        // Whole lines within the clip region (give or take float rounding).
        if (std::abs(y - centre) <= 150.5f && first->ActiveSelf()) firstItemByY[y] = l.shown[first];
    }
    std::vector<int> shown;
    for (auto& [y, item] : firstItemByY) shown.push_back(item);
    EXPECT_EQ(shown, (std::vector<int>{c.topItem, c.topItem + 3, c.topItem + 6, c.topItem + 9}))
        << "view at " << l.ViewY();
}

INSTANTIATE_TEST_SUITE_P(Table, LoadDataShowsTest,
                         ::testing::Values(ShowCase{"FromTheStart", 0, false, 0},
                                           ShowCase{"FromTheStartAfterAScroll", 0, true, 0},
                                           ShowCase{"FromItemTwelve", 12, false, 12},
                                           ShowCase{"FromItemTwelveAfterAScroll", 12, true, 12},
                                           ShowCase{"PinnedToTheEnd", 27, false, 18},
                                           ShowCase{"PinnedToTheEndAfterAScroll", 27, true, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapScrollViewLayout, AHorizontalListLaysItsLinesOutToTheRight) {
    ListWorld<> l(UIScrollView::Movement::Horizontal);
    l.list->calcCellByPanelSize = false;
    l.list->cellWidth = 50;
    l.list->SetDataSize(30);
    l.list->RefreshList();
    std::vector<float> xs;
    for (engine::Transform* t : l.list->GetGridList()) xs.push_back(t->LocalPosition().x);
    // 300 / 50 = 6 fit, 2 more.
    EXPECT_EQ(xs, (std::vector<float>{0, 50, 100, 150, 200, 250, 300, 350}));
}

// --- PosToTargetItem ---------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    int target;
    float y;  // the offset the list moves by
};
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class PosToTargetTest : public ::testing::TestWithParam<TargetCase> {};

// 30 items, 3 per line, lines 100 high, a view of 400 centred at 0 without softness:
// off(t) = (t × 100) div 3 − 200 − 50, and never past off(30) = 750.
TEST_P(PosToTargetTest, MovesByTheTargetsOffsetAndLaysTheLinesOutFromTheBottomNextFrame) {
    const TargetCase& c = GetParam();
    ListWorld<> l;
    l.list->SetDataSize(30);
    l.list->RefreshList();
    l.w.ui().Frames();
    // The new place is the clip region's centre + the current place + the offset; the load
    // left the clip offset at minus the place, so the two cancel.
    const float before = l.view->GetTransform().LocalPosition().y;
    ASSERT_FLOAT_EQ(l.panel->clipOffset().y, -before);
    l.list->PosToTargetItem(c.target);
    EXPECT_FLOAT_EQ(l.view->GetTransform().LocalPosition().y, c.y);
    EXPECT_FLOAT_EQ(l.panel->clipOffset().y, -c.y);
    EXPECT_TRUE(l.list->_isDelayWrapContent);
    l.w.ui().Frames();
    EXPECT_FALSE(l.list->_isDelayWrapContent);
    // total = 1000 − 50: line i at 50 + 100 i − 950.
    std::vector<float> ys;
    for (engine::Transform* t : l.list->GetWrapContent()->GetChildrenList())
        ys.push_back(t->LocalPosition().y);
    ASSERT_EQ(ys.size(), 6u);
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_FLOAT_EQ(ys[i], 50 + 100.0f * i - 950) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, PosToTargetTest,
                         ::testing::Values(TargetCase{"ItemTwelve", 12, 150},
                                           // 100 div 3 = 33: the division comes first.
                                           TargetCase{"ItemOne", 1, 33 - 250},
                                           TargetCase{"PastTheEndStopsAtTheEnd", 90, 750},
                                           TargetCase{"BottomIsTheDataSize", 30, 750}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- refreshes --------------------------------------------------------------------------------

TEST(WrapScrollViewRefresh, FalseRebindsInPlaceWithoutRebuilding) {
    ListWorld<> l;
    l.list->SetDataSize(30);
    l.list->RefreshList();
    auto lines = l.list->GetGridList();
    auto cells = l.list->CacheItemList();
    l.TakeBinds();
    l.list->RefreshList(false);
    EXPECT_EQ(l.list->GetGridList(), lines);
    EXPECT_EQ(l.list->CacheItemList(), cells);
    auto b = l.TakeBinds();
    EXPECT_EQ(b[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b[-5], (std::vector<int>{15, 16, 17}));
}

TEST(WrapScrollViewRefresh, WhileInactiveItWaitsForTheNextEnableAndLoadsFromTheStart) {
    ListWorld<> l;
    l.view->SetActive(false);
    l.list->SetDataSize(30);
    l.list->RefreshList(true, 12);
    EXPECT_TRUE(l.list->_delayUpdateFlag);
    EXPECT_EQ(l.Lines(), 0);
    EXPECT_TRUE(l.binds.empty());
    l.view->SetActive(true);
    EXPECT_FALSE(l.list->_delayUpdateFlag);
    EXPECT_EQ(l.Lines(), 6);
    // Bound by the sort and, before the content node's first frame, by the wrap as well.
    EXPECT_EQ(l.TakeBinds()[0], (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST(WrapScrollViewRefresh, GrowingTheDataKeepsThePositionAndAddsLines) {
    ListWorld<> l;
    l.list->SetDataSize(6);
    l.list->RefreshList();
    l.w.ui().Frames();
    EXPECT_EQ(l.Lines(), 2);
    const float y = l.view->GetTransform().LocalPosition().y;
    l.list->SetDataSize(60);
    l.list->RefreshList();
    EXPECT_EQ(l.Lines(), 6);
    EXPECT_FLOAT_EQ(l.view->GetTransform().LocalPosition().y, y);
    EXPECT_EQ(l.ActiveCells(), 18);
}

TEST(WrapScrollViewRefresh, ShrinkingUnderAPendingRefreshHidesWhatIsGone) {
    ListWorld<> l;
    l.list->SetDataSize(30);
    l.list->RefreshList();
    l.view->SetActive(false);
    l.list->SetDataSize(30);
    l.list->RefreshList();
    // Shrinks before the list shows again.
    l.list->SetDataSize(4);
    l.TakeBinds();
    l.view->SetActive(true);
    l.w.ui().Frames();
    EXPECT_EQ(l.Lines(), 2);
    EXPECT_EQ(l.ActiveCells(), 4);
    for (auto& [real, items] : l.TakeBinds())
        for (int i : items) EXPECT_LT(i, 4) << "line " << real;
}

TEST(WrapScrollViewRefresh, AFullRebuildKeepsTheScrolledPositionAndShowsTheItemsThere) {
    // Three drags leave the lines one wrap from where a rebuild lays them out, eight several.
    for (int drags : {3, 8}) {
        SCOPED_TRACE(::testing::Message() << drags << " drags");
        ListWorld<> l;
        l.list->SetDataSize(300);
        l.list->RefreshList();
        l.w.ui().Frames();
        l.DragIntoTheData(drags);
        const float y = l.ViewY();
        const engine::Vector2 clip = l.panel->clipOffset();
        ASSERT_GT(y, 200.0f * drags);
        l.ExpectCellsMatchTheirLines();
        auto lines = l.list->GetGridList();
        // Data items replaced, same count: the second refresh of a non-empty list rebuilds.
        l.list->RefreshList(true);
        EXPECT_FLOAT_EQ(l.ViewY(), y);
        EXPECT_EQ(l.panel->clipOffset(), clip);
        EXPECT_EQ(l.list->GetGridList().size(), lines.size());
        l.ExpectCellsMatchTheirLines();
        // The lines keep wrapping from there.
        l.DragIntoTheData(1);
        EXPECT_GT(l.ViewY(), y);
        l.ExpectCellsMatchTheirLines();
    }
}

TEST(WrapScrollViewRefresh, UpdateAllItemRebindsEveryLineWhereItIs) {
    ListWorld<> l;
    l.list->SetDataSize(300);
    l.list->RefreshList();
    l.w.ui().Frames();
    l.DragIntoTheData(2);
    const float y = l.ViewY();
    auto lines = l.list->GetGridList();
    l.TakeBinds();
    l.shown.clear();
    l.list->UpdateAllItem();
    EXPECT_FLOAT_EQ(l.ViewY(), y);
    EXPECT_EQ(l.list->GetGridList(), lines);
    // Each of the six lines once, three cells each.
    auto b = l.TakeBinds();
    EXPECT_EQ(b.size(), 6u);
    for (auto& [real, items] : b) EXPECT_EQ(items.size(), 3u) << real;
    l.ExpectCellsMatchTheirLines();
}

TEST(WrapScrollViewReset, ResetViewPositionGoesBackToTheFirstItemsAtOnceOrWhenShownAgain) {
    for (bool inactive : {false, true}) {
        SCOPED_TRACE(inactive ? "while inactive" : "while shown");
        ListWorld<> l;
        l.list->SetDataSize(300);
        l.list->RefreshList();
        l.w.ui().Frames();
        const float home = l.ViewY();
        l.DragIntoTheData(2);
        const float scrolled = l.ViewY();
        ASSERT_GT(scrolled, home + 400);
        if (inactive) l.view->SetActive(false);
        l.list->ResetViewPosition();
        EXPECT_EQ(l.list->_delayResetPositionFlag, inactive);
        EXPECT_FLOAT_EQ(l.ViewY(), inactive ? scrolled : home);
        if (inactive) {
            l.w.ui().Frames(2);
            EXPECT_FLOAT_EQ(l.ViewY(), scrolled);
            // On the first frame it is shown again.
            l.view->SetActive(true);
            l.w.ui().Frames();
            EXPECT_FALSE(l.list->_delayResetPositionFlag);
            EXPECT_FLOAT_EQ(l.ViewY(), home);
        }
        EXPECT_FLOAT_EQ(l.panel->clipOffset().y, -home);
        l.w.ui().Frames();
        l.ExpectCellsMatchTheirLines();
        // The first line is in view again.
        bool first = false;
        for (engine::Transform* line : l.list->GetGridList())
            first = first || l.list->GetWrapContent()->RealIndexOf(*line) == 0;
        EXPECT_TRUE(first);
    }
}

TEST(WrapScrollViewReset, ResetViewPositionBeforeTheFirstFrameWaitsForStart) {
    ToolkitWorld w(300, 400);
    shell::ListComponents::Register();
    SceneObject* view = ToolkitWorld::Under("List", w.root());
    view->AddComponent<toolkit::UIPanel>()->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
    auto* list = view->AddComponent<WrapScrollView>();
    list->ResetViewPosition();
    EXPECT_TRUE(list->_delayResetPositionFlag);
    w.ui().Frames();
    EXPECT_TRUE(list->_isStarted);
    EXPECT_FALSE(list->_delayResetPositionFlag);
}

TEST(WrapScrollViewCells, EachCellsItemKnowsItsListAndTheTemplateKnowsNone) {
    ListWorld<> l;
    auto* tmplItem = l.cell->AddComponent<shell::BaseScrollViewItem>();
    l.list->SetDataSize(10);
    l.list->RefreshList();
    ASSERT_EQ(l.list->CacheItemList().size(), 12u);
    for (SceneObject* c : l.list->CacheItemList()) {
        auto* item = c->GetComponent<shell::BaseScrollViewItem>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->list(), l.list);
    }
    EXPECT_EQ(tmplItem->list(), nullptr);
    // A line gone with its cells: the survivors keep their list.
    l.list->SetDataSize(4);
    l.list->RefreshList();
    l.w.ui().Frames();
    ASSERT_EQ(l.list->CacheItemList().size(), 6u);
    for (SceneObject* c : l.list->CacheItemList())
        EXPECT_EQ(c->GetComponent<shell::BaseScrollViewItem>()->list(), l.list);
}

// --- bad input --------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    int perLine;
    int cellWidth;
    int cellHeight;
    const char* logged;
};
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadSettingsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettingsTest, AreRaisedToOneWithALogLineAndTheListStaysUsable) {
    const BadCase& c = GetParam();
    enginetest::LogCapture log;
    ListWorld<> l;
    l.list->calcCellByPanelSize = false;
    l.list->cellCountPerGrid = c.perLine;
    l.list->cellWidth = c.cellWidth;
    l.list->cellHeight = c.cellHeight;
    l.list->SetDataSize(5);
    l.list->RefreshList();
    l.w.ui().Frames(2);
    bool found = false;
    for (const auto& m : log.Messages(engine::LogType::Error))
        found = found || m.find(c.logged) != std::string::npos;
    EXPECT_TRUE(found) << c.logged;
    EXPECT_GE(l.list->cellCountPerGrid, 1);
    EXPECT_GE(l.list->cellWidth, 1);
    EXPECT_GE(l.list->cellHeight, 1);
    EXPECT_GT(l.ActiveCells(), 0);
    // Fixed settings load normally.
    l.list->cellCountPerGrid = 1;
    l.list->cellHeight = 100;
    l.list->LoadData(0);
    EXPECT_EQ(l.ActiveCells(), 5);
}

INSTANTIATE_TEST_SUITE_P(Table, BadSettingsTest,
                         ::testing::Values(BadCase{"ZeroPerLine", 0, 100, 100, "cellCountPerGrid"},
                                           BadCase{"NegativePerLine", -3, 100, 100,
                                                   "cellCountPerGrid"},
                                           BadCase{"ZeroHeight", 3, 100, 0, "cellHeight"},
                                           BadCase{"ZeroWidth", 3, 0, 100, "cellWidth"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrapScrollViewBadInput, AMissingTemplateLeavesEmptyLinesUntilItIsSet) {
    enginetest::LogCapture log;
    ListWorld<> l;
    SceneObject* tmpl = l.cell;
    l.list->ItemRenderer = {};
    l.list->SetDataSize(9);
    l.list->RefreshList();
    EXPECT_EQ(l.list->CacheItemList().size(), 0u);
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
    l.list->ItemRenderer = engine::Handle<engine::Object>(tmpl);
    l.list->RefreshList();
    EXPECT_EQ(l.ActiveCells(), 9);
}

TEST(WrapScrollViewBadInput, ABindingThatRaisesIsLoggedAndTheOthersStillBind) {
    ListWorld<> l;
    std::vector<int> bound;
    l.list->onInitializeItem = [&](SceneObject*, int dataIndex, int) {
        if (dataIndex == 1) throw std::runtime_error("no such item");
        bound.push_back(dataIndex);
    };
    l.list->SetDataSize(3);
    l.list->RefreshList();
    l.w.ui().Frames();
    bound.clear();
    enginetest::LogCapture log;
    l.list->RefreshList(false);
    EXPECT_EQ(bound, (std::vector<int>{0, 2}));
    ASSERT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
    EXPECT_NE(log.Messages(engine::LogType::Error)[0].find("no such item"), std::string::npos);
}

// --- dragging ---------------------------------------------------------------------------------

TEST(WrapScrollViewDrag, APointerDragWrapsLinesAndBindsOnlyTheNewOnes) {
    ListWorld<> l;
    l.list->SetDataSize(300);
    l.list->RefreshList();
    l.w.ui().Frames();
    l.TakeBinds();
    // 250 units up in steps: the content follows, further into the data.
    l.w.ui().Down(150, 100);
    for (int y = 100; y <= 350; y += 25) l.w.ui().Move(150, static_cast<float>(y));
    l.w.ui().Up(150, 350);
    auto b = l.TakeBinds();
    ASSERT_FALSE(b.empty());
    // Every re-bound line is further down than the six that were there, and bound once.
    for (auto& [real, items] : b) {
        EXPECT_LE(real, -6);
        EXPECT_EQ(items.size(), 3u) << real;
        EXPECT_EQ(items[0], -real * 3) << real;
    }
    EXPECT_EQ(l.Lines(), 6);
}

TEST(PullRefresh, APullPastTheEndShowsTheNodeAndTheReleaseRefreshesOnce) {
    ListWorld<shell::PullRefreshWrapScrollView> l;
    l.list->dragEffect = UIScrollView::DragEffect::MomentumAndSpring;
    SceneObject* loading = SceneObject::Create("Loading");
    loading->SetActive(false);
    l.list->LoadingNode = engine::Handle<SceneObject>(loading);
    l.list->IsLoadingEnabled = true;
    int refreshes = 0;
    l.list->RefreshDelegate = [&] { ++refreshes; };
    l.list->SetDataSize(12);
    l.list->RefreshList();
    l.w.ui().Frames();
    // Four lines fill the view: any pull upwards takes them past the end.
    auto pull = [&](float to) {
        l.w.ui().Down(150, 100);
        for (float y = 100; y <= to; y += 20) l.w.ui().Move(150, y);
    };
    pull(300);
    EXPECT_TRUE(loading->ActiveSelf());
    l.w.ui().Up(150, 300);
    l.w.ui().Frames(20);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(l.list->IsLoadingNew);
    // Again without clearing IsLoadingNew: nothing.
    pull(300);
    l.w.ui().Up(150, 300);
    l.w.ui().Frames(20);
    EXPECT_EQ(refreshes, 1);
    l.list->IsLoadingNew = false;
    pull(300);
    l.w.ui().Up(150, 300);
    l.w.ui().Frames(20);
    EXPECT_EQ(refreshes, 2);
    // A short pull neither shows the node nor refreshes.
    l.list->IsLoadingNew = false;
    pull(160);
    EXPECT_FALSE(loading->ActiveSelf());
    l.w.ui().Up(150, 160);
    l.w.ui().Frames(20);
    EXPECT_EQ(refreshes, 2);
}

}  // namespace
