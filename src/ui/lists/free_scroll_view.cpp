/*
 * Shows a long run of lines of varying height with few objects, by stacking them from the bottom
 * up and refilling the line that scrolls out. msgList and msgIndexList run in parallel from the
 * newest line at the front (the bottom) to the oldest at the back (the top), so a change to one
 * must be made to both. Init and AddNewLine build the stack, and MoveRelative passes each move on
 * to CheckScrollView, which swaps a line between the ends. Placing relies on panelHeight and the
 * home position, so those must be right before Init.
 */
#include "ui/lists/free_scroll_view.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/assets/template_asset.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace shell {

float FreeScrollView::Displacement() const {
    return GetTransform().LocalPosition().y - static_cast<float>(origScrollViewPosy);
}

float FreeScrollView::HeightOf(const engine::SceneObject* item) {
    const auto* w = item ? item->GetComponent<toolkit::UIWidget>() : nullptr;
    return w ? static_cast<float>(w->height()) : 0.0f;
}

float FreeScrollView::YOf(const engine::SceneObject* item) {
    return item ? item->GetTransform().LocalPosition().y : 0.0f;
}

void FreeScrollView::Place(engine::SceneObject* item, float y) {
    if (item) item->GetTransform().SetLocalPosition({0, y, 0});
}

// Without a callback the item keeps its content and is still placed. A failing fill is logged and
// the item stays in the list.
void FreeScrollView::SetData(engine::SceneObject* item, int index) {
    if (!onSetData || !item) return;
    // The copy keeps the function alive even when the callback replaces onSetData.
    auto f = onSetData;
    try {
        f(item, index);
    } catch (const std::exception& e) {
        engine::Log::Error("FreeScrollView '" + Owner().Name() +
                           "': onSetData failed for data index " + std::to_string(index) + ": " +
                           e.what());
    }
}

engine::SceneObject* FreeScrollView::NewItem() {
    engine::Transform* parent =
        container.Get() ? &container.Get()->GetTransform() : &GetTransform();
    engine::Object* tmpl = itemTemplate.Get();
    engine::SceneObject* item = nullptr;
    if (auto* go = dynamic_cast<engine::SceneObject*>(tmpl))
        item = engine::Object::Instantiate(*go, parent, false);
    else if (auto* asset = dynamic_cast<engine::TemplateAsset*>(tmpl))
        item = engine::Object::Instantiate(asset->Template(), parent, false);
    if (!item) {
        if (!templateWarned_)
            engine::Log::Error("FreeScrollView '" + Owner().Name() +
                               "': itemTemplate is not set to a scene object or an object "
                               "template; new lines are only counted");
        templateWarned_ = true;
        return nullptr;
    }
    templateWarned_ = false;
    item->SetActive(true);
    return item;
}

void FreeScrollView::GoHome() {
    UIScrollView::MoveRelative(
        {0, static_cast<float>(origScrollViewPosy) - GetTransform().LocalPosition().y, 0});
}

void FreeScrollView::Init(int len) {
    ClearAndReset();
    const int n = std::clamp(len, 0, std::max(itemNumb, 0));
    // The count starts below len by the lines about to be added, as AddNewLine raises it. With len
    // 50 and itemNumb 16 it starts at 34 and the lines get indices 34 to 49.
    totalCount = std::max(len, 0) - n;
    for (int i = 0; i < n; ++i) AddNewLine();
}

void FreeScrollView::AdjustHeight(int height) {
    panelHeight = height;
    WinTopBorderPosy = static_cast<float>(height) + 150;
    // The view's present y, cut to an int, becomes home, so the call must come while the list is
    // not scrolled.
    origScrollViewPosy = static_cast<int>(GetTransform().LocalPosition().y);
}

void FreeScrollView::AddNewLine() {
    ++totalCount;
    const int t = totalCount;
    // t − 2 was the newest index before this call. If the bottom line is older than that, the view
    // is scrolled up and the new item is only counted; CheckScrollView brings it in later.
    if (!msgList.empty() && msgIndexList.front() < t - 2) return;
    engine::SceneObject* item = nullptr;
    if (static_cast<int>(msgList.size()) < itemNumb) {
        item = NewItem();
        if (!item) return;
    } else if (!msgList.empty()) {
        item = msgList.back().Get();
        msgList.pop_back();
        msgIndexList.pop_back();
        if (!item) return;
    } else {
        return;
    }
    msgList.insert(msgList.begin(), engine::Handle<engine::SceneObject>(item));
    msgIndexList.insert(msgIndexList.begin(), t - 1);
    SetData(item, t - 1);
    const float height = HeightOf(item);
    const float room = static_cast<float>(panelHeight) - totaloffsetNotBeyondPanel;
    // While the panel is not full, lines go downwards from its top edge. With panelHeight 400 and
    // lines of 150, the tops are 400, 250 and 100; the third overshoots by 50, so all move up to
    // 450, 300 and 150 and the last one ends at 0.
    if (room > 0) {
        Place(item, room);
        totaloffsetNotBeyondPanel += height;
        const float excess = totaloffsetNotBeyondPanel - static_cast<float>(panelHeight);
        if (excess > 0) ListMoveUp(excess);
        return;
    }
    // On a full panel the new line rises with the others by its own height, so its bottom rests at
    // 0.
    Place(item, 0);
    ListMoveUp(height);
    // Away from home, moving the view down by the same height keeps the lines being read where
    // they are.
    if (GetTransform().LocalPosition().y < static_cast<float>(origScrollViewPosy))
        UIScrollView::MoveRelative({0, -height, 0});
}

void FreeScrollView::ListMoveUp(float offSet) {
    for (const auto& h : msgList)
        if (engine::SceneObject* item = h.Get()) Place(item, YOf(item) + offSet);
}

void FreeScrollView::MoveRelative(engine::Vector3 relative) {
    // The base move comes first because the check measures from the moved position.
    UIScrollView::MoveRelative(relative);
    CheckScrollView(relative);
}

void FreeScrollView::UpdateBorders() {
    const float shift = Displacement();
    engine::SceneObject* top = msgList.back().Get();
    engine::SceneObject* bottom = msgList.front().Get();
    topItemLocalPosy = YOf(top);
    topItemGlobalPosy = topItemLocalPosy + shift;
    bottomItemLocalPosy = YOf(bottom);
    bottomItemGlobalPosy = bottomItemLocalPosy + shift;
    bottomItemBottomBorder = bottomItemGlobalPosy - HeightOf(bottom);
}

void FreeScrollView::CheckScrollView(engine::Vector3 relative) {
    // Items a script destroyed leave both lists, which stay parallel.
    for (std::size_t k = msgList.size(); k-- > 0;)
        if (!msgList[k].Get()) {
            msgList.erase(msgList.begin() + static_cast<std::ptrdiff_t>(k));
            msgIndexList.erase(msgIndexList.begin() + static_cast<std::ptrdiff_t>(k));
        }
    if (msgList.empty()) return;
    UpdateBorders();
    const int i = msgIndexList.front();
    if (relative.y < 0) {
        if (topItemGlobalPosy <= WinTopBorderPosy && i + 1 > itemNumb && i - itemNumb >= 0) {
            engine::SceneObject* item = msgList.front().Get();
            const int index = i - itemNumb;
            SetData(item, index);
            // Placed after the fill, because y is the top edge and depends on the new height.
            Place(item, topItemLocalPosy + HeightOf(item));
            msgList.erase(msgList.begin());
            msgIndexList.erase(msgIndexList.begin());
            msgList.emplace_back(item);
            msgIndexList.push_back(index);
            if (toolkit::UIWidget* c = container.Get();
                c && topItemLocalPosy > static_cast<float>(c->height())) {
                c->SetHeight(static_cast<int>(topItemLocalPosy));
                InvalidateBounds();
            }
        }
    } else if (relative.y > 0) {
        if (bottomItemBottomBorder > WinBottomBorderPosy && i < totalCount - 1) {
            engine::SceneObject* item = msgList.back().Get();
            // Read before the fill, since with a single live line top and bottom are the same
            // object.
            const float bottomHeight = HeightOf(msgList.front().Get());
            SetData(item, i + 1);
            Place(item, bottomItemLocalPosy - bottomHeight);
            msgList.pop_back();
            msgIndexList.pop_back();
            msgList.insert(msgList.begin(), engine::Handle<engine::SceneObject>(item));
            msgIndexList.insert(msgIndexList.begin(), i + 1);
        }
    }
}

void FreeScrollView::ResetToBottom() {
    totalOffSet = 0;
    for (std::size_t k = 0; k < msgList.size(); ++k) {
        engine::SceneObject* item = msgList[k].Get();
        if (!item) continue;
        const int index = totalCount - 1 - static_cast<int>(k);
        msgIndexList[k] = index;
        SetData(item, index);
        totalOffSet += HeightOf(item);
        // Tops are running sums from the bottom: heights 100 and 60 give 100 and 160.
        Place(item, totalOffSet);
    }
    GoHome();
}

void FreeScrollView::ClearAndReset() {
    for (const auto& h : msgList)
        if (engine::SceneObject* item = h.Get()) engine::Object::Destroy(item);
    msgList.clear();
    msgIndexList.clear();
    totalCount = 0;
    totalOffSet = 0;
    totaloffsetNotBeyondPanel = 0;
    if (toolkit::UIWidget* c = container.Get()) c->SetHeight(0);
    GoHome();
}

}  // namespace shell
