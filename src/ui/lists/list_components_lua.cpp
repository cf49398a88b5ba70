/*
 * Makes the list classes usable from Lua and from scene files. Each Bind function lists the
 * methods and computed properties that one class offers to scripts, and AddTo pairs those
 * functions with their classes in a class table. Register hands AddTo itself to the component
 * registration, so both uses draw on one list. Data fields named in a class's Describe need no
 * entry here.
 */
#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/transform.h"
#include "toolkit/ui_panel.h"
#include "ui/lists/base_scroll_view_item.h"
#include "ui/lists/common_wrap_content.h"
#include "ui/lists/free_scroll_view.h"
#include "ui/lists/list_components.h"
#include "ui/lists/pull_refresh_wrap_scroll_view.h"
#include "ui/lists/scroll_view_content.h"
#include "ui/lists/wrap_scroll_view.h"
#include "ui/widgets/ui_widget_components.h"

namespace shell {
namespace {

// Optional arguments stand in for the C++ overloads: a script that leaves out needUpdate or
// updateItem gets true, as the overloads without arguments do. The lambda around GetChildrenList
// returns by value, so a script holds a copy of the line list that later sorting or removals do
// not touch.
void BindCommonWrapContentMembers(bridge::Class<CommonWrapContent>& c) {
    c.Method("SortBasedOnScrollMovement",
             [](CommonWrapContent& w, std::optional<bool> needUpdate) {
                 w.SortBasedOnScrollMovement(needUpdate.value_or(true));
             })
        .Method("SortAlphabetically", [](CommonWrapContent& w) { w.SortAlphabetically(); })
        .Method("ResetChildPositions",
                [](CommonWrapContent& w, std::optional<bool> needUpdate) {
                    w.ResetChildPositions(needUpdate.value_or(true));
                })
        .Method("ResetChildPositionsBottom", &CommonWrapContent::ResetChildPositionsBottom)
        .Method("WrapContent",
                [](CommonWrapContent& w, std::optional<bool> updateItem) {
                    w.WrapContent(updateItem.value_or(true));
                })
        .Method("UpdateAllItem", &CommonWrapContent::UpdateAllItem)
        .Method("GetChildrenList", [](const CommonWrapContent& w) { return w.GetChildrenList(); })
        .Method("CacheScrollView", [](CommonWrapContent& w) { return w.CacheScrollView(); });
}

// A bare RefreshList means true and 0: a list that had no data at its last refresh loads from item
// 0, any other reloads and keeps its scroll position. The getter behind CacheItemList builds a new
// vector on each call, so a loop does better to read it once.
void BindWrapScrollViewMembers(bridge::Class<WrapScrollView>& c) {
    c.Method("SetDataSize", &WrapScrollView::SetDataSize)
        .Method("GetDataSize", &WrapScrollView::GetDataSize)
        .Method("GetGridCountByDataSize", &WrapScrollView::GetGridCountByDataSize)
        .Method("RefreshList",
                [](WrapScrollView& l, std::optional<bool> isCreateNewItem,
                   std::optional<int> offsetIndex) {
                    l.RefreshList(isCreateNewItem.value_or(true), offsetIndex.value_or(0));
                })
        .Method("LoadData",
                [](WrapScrollView& l, std::optional<int> offsetIndex) {
                    l.LoadData(offsetIndex.value_or(0));
                })
        .Method("LoadDataAndUseOldPos", &WrapScrollView::LoadDataAndUseOldPos)
        .Method("UpdateAllItem", &WrapScrollView::UpdateAllItem)
        .Method("ResetViewPosition", &WrapScrollView::ResetViewPosition)
        .Method("PosToTargetItem", &WrapScrollView::PosToTargetItem)
        .Method("PosToBottom", &WrapScrollView::PosToBottom)
        .Method("GetGridList", &WrapScrollView::GetGridList)
        .Method("GetPanel", &WrapScrollView::GetPanel)
        .Method("GetWrapContent", &WrapScrollView::GetWrapContent)
        .Method("GetMaxTrueCacheCount", &WrapScrollView::GetMaxTrueCacheCount)
        .Property("CacheItemList", &WrapScrollView::CacheItemList);
}

// UpdateData passes the script's value on as a LuaRef, without looking into it.
void BindBaseScrollViewItemMembers(bridge::Class<BaseScrollViewItem>& c) {
    c.Method("Init", &BaseScrollViewItem::Init)
        .Method("UpdateData",
                [](BaseScrollViewItem& item, bridge::LuaRef data) { item.UpdateData(data); })
        .Property("list", &BaseScrollViewItem::list);
}

// MoveRelative runs the list's own override, so a move made by a script also recycles lines.
// ListMoveUp shifts the lines inside the container and recycles none.
void BindFreeScrollViewMembers(bridge::Class<FreeScrollView>& c) {
    c.Method("Init", &FreeScrollView::Init)
        .Method("AdjustHeight", &FreeScrollView::AdjustHeight)
        .Method("AddNewLine", &FreeScrollView::AddNewLine)
        .Method("ListMoveUp", &FreeScrollView::ListMoveUp)
        .Method("MoveRelative", [](FreeScrollView& v, engine::Vector3 r) { v.MoveRelative(r); })
        .Method("CheckScrollView", &FreeScrollView::CheckScrollView)
        .Method("ResetToBottom", &FreeScrollView::ResetToBottom)
        .Method("ClearAndReset", &FreeScrollView::ClearAndReset);
}

void BindScrollViewContentMembers(bridge::Class<ScrollViewContent>& c) {
    c.Method("AddNewLine", &ScrollViewContent::AddNewLine)
        .Method("ClearAndReset", &ScrollViewContent::ClearAndReset);
}

}  // namespace

// WrapScrollView comes before PullRefreshWrapScrollView, which derives from it. The derived class
// has no binding function because it adds fields but no script methods of its own.
void ListComponents::AddTo(ClassTable& t) {
    t.Component<CommonWrapContent>(&BindCommonWrapContentMembers)
        .Component<WrapScrollView>(&BindWrapScrollViewMembers)
        .Component<PullRefreshWrapScrollView>()
        .Component<BaseScrollViewItem>(&BindBaseScrollViewItemMembers)
        .Component<FreeScrollView>(&BindFreeScrollViewMembers)
        .Component<ScrollViewContent>(&BindScrollViewContentMembers);
}

void ListComponents::Register() {
    // The widgets' components come first because the list classes build on them.
    UIWidgetComponents::Register();
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
