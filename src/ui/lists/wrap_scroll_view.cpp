/*
 * Shows data items through line objects, each a grid of cellCountPerGrid cells, that the content
 * node can move from end to end while scrolling. LoadData sets up in a fixed order: settings,
 * content node, sizes, lines and cells, index range, layout. The content node reports a line by
 * its real index, which OnUpdateItem turns into data indices through _indexList. RefreshList picks
 * between a full load, a reload in place and a plain refill. Requests that come before the list is
 * ready wait as flags for OnEnable, Start or Update.
 */
#include "ui/lists/wrap_scroll_view.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/assets/template_asset.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "toolkit/box_collider.h"
#include "toolkit/ui_drag_scroll_view.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_widget.h"
#include "ui/lists/base_scroll_view_item.h"

namespace shell {

namespace {

std::vector<engine::Transform*> LiveChildren(const engine::Transform& t) {
    std::vector<engine::Transform*> out;
    for (engine::Transform* c : t.Children())
        if (c->IsAlive() && !c->Owner().IsDestroying()) out.push_back(c);
    return out;
}

}  // namespace

void WrapScrollView::Awake() {
    // The panel the list clips with (the scroll view makes one when the object has none).
    UIScrollView::Awake();
    _isInited = true;
}

void WrapScrollView::OnEnable() {
    UIScrollView::OnEnable();
    if (!_isInited) return;
    if (_delayUpdateFlag) {
        // Cleared first, since RefreshList raises it again if the list is still not active. The
        // postponed refresh runs with the default arguments, whatever ones the call passed.
        _delayUpdateFlag = false;
        RefreshList(true, 0);
    }
    // A reset asked for while inactive waits for Update: the lines' widgets are enabled after
    // this, so until then the view has no bounds to be placed by.
}

void WrapScrollView::Start() {
    _isStarted = true;
    if (_delayResetPositionFlag && _isInited) ResetViewPosition();
}

void WrapScrollView::Update() {
    if (_delayResetPositionFlag && _isStarted) ResetViewPosition();
    // PosToTargetItem sets this flag; its lines are laid out here, after the view has moved.
    if (_isDelayWrapContent) {
        _isDelayWrapContent = false;
        _ValidateDelayWrapContent();
    }
}

// Values below 1 are written back as 1, because they serve as divisors and as the distance between
// lines. Storing them also gives one message per bad value instead of one per load.
void WrapScrollView::ValidateSettings() {
    auto raise = [this](int& value, const char* name) {
        if (value >= 1) return;
        engine::Log::Error("WrapScrollView '" + Owner().Name() + "': " + name + " " +
                           std::to_string(value) + " is below 1; using 1");
        value = 1;
    };
    raise(cellCountPerGrid, "cellCountPerGrid");
    raise(cellWidth, "cellWidth");
    raise(cellHeight, "cellHeight");
}

// Can be called repeatedly: the panel is looked up and the content node made only when their
// handles are empty. On false the callers must stop, as they go on to use both unchecked.
bool WrapScrollView::EnsureContent() {
    if (!_panel.Get()) _panel = engine::Handle<toolkit::UIPanel>(GetComponent<toolkit::UIPanel>());
    toolkit::UIPanel* panel = _panel.Get();
    if (!panel) {
        engine::Log::Error("WrapScrollView '" + Owner().Name() +
                           "' has no UIPanel to show its lines");
        return false;
    }
    CommonWrapContent* wc = _wrapContent.Get();
    if (!wc) {
        engine::SceneObject* go = engine::SceneObject::Create("WrapContent");
        go->SetLayer(Owner().Layer());
        go->GetTransform().SetParent(&GetTransform(), false);
        wc = go->AddComponent<CommonWrapContent>();
        wc->cullContent = false;
        wc->IsWrapContentWhenMove = IsCacheItemCell;
        engine::Vector2 view = panel->GetViewSize();
        // Half the view is the least wrap distance, so that a few lines with a short span do not
        // jump while still in view.
        wc->viewExtents = (IsVertical() ? view.y : view.x) * 0.5f;
        _wrapContent = engine::Handle<CommonWrapContent>(wc);
    }
    if (!wc->onInitializeItem) {
        // A content node a file brought along is wired here too.
        engine::Handle<WrapScrollView> self(this);
        // The list is captured as a handle, so a content node that outlives it calls nothing.
        wc->onInitializeItem = [self](engine::SceneObject* line, int childIndex, int realIndex) {
            if (WrapScrollView* list = self.Get()) list->OnUpdateItem(line, childIndex, realIndex);
        };
    }
    return true;
}

int WrapScrollView::GetGridCountByDataSize(int dataSize) {
    if (dataSize <= 0) return 0;
    const int c = std::max(cellCountPerGrid, 1);
    // Rounds up: 10 items at 3 per line take 4 lines.
    return dataSize / c + (dataSize % c > 0 ? 1 : 0);
}

int WrapScrollView::GetCacheItemCount(int dataSize, toolkit::UIPanel* panel, int itemSize) {
    if (onGetCacheItemCount) {
        auto f = onGetCacheItemCount;
        try {
            return f(dataSize, panel, itemSize);
        } catch (const std::exception& e) {
            engine::Log::Error("WrapScrollView '" + Owner().Name() +
                               "': onGetCacheItemCount failed (" + e.what() +
                               "); keeping the lines that fit the view");
        }
    }
    if (!IsCacheItemCell) return dataSize;
    int fit = 0;
    if (panel) {
        engine::Vector2 view = panel->GetViewSize();
        // Counts whole lines only: a view of 500 with an itemSize of 120 gives 4, so
        // _rendererCacheOffsetCount has to cover the lines cut off at the edges.
        fit = static_cast<int>(IsHorizontal() ? view.x : view.y) / std::max(itemSize, 1);
    }
    return std::min(GetGridCountByDataSize(dataSize), _rendererCacheOffsetCount + fit);
}

int WrapScrollView::GetMaxTrueCacheCount() const {
    const toolkit::UIPanel* panel = _panel.Get();
    const CommonWrapContent* wc = _wrapContent.Get();
    if (!panel || !wc) return 0;
    return static_cast<int>(panel->GetViewSize().y) / std::max(wc->itemSize, 1);
}

// Needs the panel and content node from EnsureContent. It also resets contentPivot and the layout
// direction, so LoadData must make its own changes to them afterwards.
void WrapScrollView::ApplyParametersByMovement() {
    CommonWrapContent* wc = _wrapContent.Get();
    engine::Vector2 view = _panel->GetViewSize();
    const float c = static_cast<float>(std::max(cellCountPerGrid, 1));
    if (IsVertical()) {
        if (calcCellByPanelSize) cellWidth = static_cast<int>(view.x / c);
        contentPivot = toolkit::Pivot::Top;
        wc->IsResetChildPositionsNegative = false;
        wc->itemSize = cellHeight;
    } else if (IsHorizontal()) {
        if (calcCellByPanelSize) cellHeight = static_cast<int>(view.y / c);
        contentPivot = toolkit::Pivot::Left;
        wc->IsResetChildPositionsNegative = true;
        wc->itemSize = cellWidth;
    }
    // A view narrower than its cells per line would give cells of size 0.
    ValidateSettings();
    // Taken again because the check may have raised a size.
    if (IsVertical()) wc->itemSize = cellHeight;
    if (IsHorizontal()) wc->itemSize = cellWidth;
}

engine::SceneObject* WrapScrollView::NewLine() {
    engine::SceneObject* line = engine::SceneObject::Create(std::to_string(lineCounter_++));
    line->SetLayer(Owner().Layer());
    line->GetTransform().SetParent(&_wrapContent.Get()->GetTransform(), false);
    auto* grid = line->AddComponent<toolkit::UIGrid>();
    grid->pivot = toolkit::Pivot::Center;
    // Cells keep their slots while hidden (past the end of the data).
    grid->hideInactive = false;
    line->AddComponent<toolkit::BoxCollider>();
    auto* widget = line->AddComponent<toolkit::UIWidget>();
    // The collider follows the size CreateCaheItemRenderer gives the widget, so a drag can start
    // anywhere on the line.
    widget->SetAutoResizeBoxCollider(true);
    auto* drag = line->AddComponent<toolkit::UIDragScrollView>();
    drag->scrollView = engine::Handle<toolkit::UIScrollView>(this);
    return line;
}

engine::SceneObject* WrapScrollView::NewCell(engine::SceneObject& line) {
    engine::Object* tmpl = ItemRenderer.Get();
    engine::SceneObject* cell = nullptr;
    if (auto* go = dynamic_cast<engine::SceneObject*>(tmpl))
        cell = engine::Object::Instantiate(*go, &line.GetTransform(), false);
    else if (auto* asset = dynamic_cast<engine::TemplateAsset*>(tmpl))
        cell = engine::Object::Instantiate(asset->Template(), &line.GetTransform(), false);
    if (!cell) {
        if (!templateWarned_)
            engine::Log::Error("WrapScrollView '" + Owner().Name() +
                               "': ItemRenderer is not set to a scene object or an object "
                               "template; its lines stay empty until it is");
        templateWarned_ = true;
        return nullptr;
    }
    templateWarned_ = false;
    if (auto* item = cell->GetComponent<BaseScrollViewItem>()) item->Init(this);
    _cacheItemList.emplace_back(cell);
    return cell;
}

// Brings the number of lines to cacheCount and reuses what is there: surplus lines go from the
// front, missing ones are added, and each line gets the current cell sizes, which may have changed
// since the last load.
void WrapScrollView::CreateCaheItemRenderer(int cacheCount) {
    CommonWrapContent* wc = _wrapContent.Get();
    if (!wc) return;
    const int n = std::max(cacheCount, 0);
    const int c = std::max(cellCountPerGrid, 1);
    auto lines = LiveChildren(wc->GetTransform());
    while (static_cast<int>(lines.size()) > n) {
        engine::Transform* first = lines.front();
        lines.erase(lines.begin());
        // Exactly this line's cells leave the list (a line may hold fewer than a full set).
        for (engine::Transform* cell : first->Children())
            std::erase_if(_cacheItemList, [cell](const engine::Handle<engine::SceneObject>& h) {
                return h.Get() == &cell->Owner();
            });
        // The content node keeps raw pointers to its lines, so the line must leave that list
        // before it is destroyed.
        wc->RemoveChild(first);
        first->SetParent(nullptr, false);
        first->Owner().SetActive(false);
        engine::Object::Destroy(&first->Owner());
    }
    std::erase_if(_cacheItemList, [](const engine::Handle<engine::SceneObject>& h) {
        return !h.Get() || h.Get()->IsDestroying();
    });
    while (static_cast<int>(lines.size()) < n) lines.push_back(&NewLine()->GetTransform());
    for (engine::Transform* lt : lines) {
        engine::SceneObject& line = lt->Owner();
        auto* grid = line.GetComponent<toolkit::UIGrid>();
        if (grid) {
            grid->cellWidth = static_cast<float>(cellWidth);
            grid->cellHeight = static_cast<float>(cellHeight);
            grid->arrangement = IsHorizontal() ? toolkit::UIGrid::Arrangement::Vertical
                                               : toolkit::UIGrid::Arrangement::Horizontal;
        }
        if (auto* widget = line.GetComponent<toolkit::UIWidget>()) {
            // In a horizontal list a line is a column. Three cells of 100 by 80 make a line of 100
            // by 240, against 300 by 80 in a vertical list.
            if (IsHorizontal())
                widget->SetDimensions(cellWidth, cellHeight * c);
            else
                widget->SetDimensions(cellWidth * c, cellHeight);
        }
        // A line made while the template was missing (or for fewer cells per line) is filled up.
        while (static_cast<int>(lt->ChildCount()) < c)
            if (!NewCell(line)) break;
        if (grid) grid->Reposition();
    }
}

int WrapScrollView::validateOffsetIndex(int offsetIndex, int gridCount, bool& pinnedToEnd) const {
    pinnedToEnd = false;
    if (_dataSize <= 0) return 0;
    const int offset = std::clamp(offsetIndex, 0, _dataSize - 1);
    const int line = offset / std::max(cellCountPerGrid, 1);
    if (line == 0) return 0;
    const int fit = GetMaxTrueCacheCount();
    if (fit >= gridCount) return 0;
    if (fit >= gridCount - line) {
        pinnedToEnd = true;
        return gridCount - 1;
    }
    return line;
}

void WrapScrollView::LoadData(int offsetIndex) {
    ValidateSettings();
    if (!EnsureContent()) return;
    CommonWrapContent* wc = _wrapContent.Get();
    _indexList.clear();
    // Has to precede the line count and validateOffsetIndex, which depend on the sizes set here.
    ApplyParametersByMovement();
    const int g = GetGridCountByDataSize(_dataSize);
    const int itemSize = IsHorizontal() ? cellWidth : cellHeight;
    CreateCaheItemRenderer(GetCacheItemCount(_dataSize, _panel.Get(), itemSize));

    bool pinned = false;
    const int o = validateOffsetIndex(offsetIndex, g, pinned);
    if (pinned)
        contentPivot = IsVertical()     ? toolkit::Pivot::Bottom
                       : IsHorizontal() ? toolkit::Pivot::Right
                                        : toolkit::Pivot::Center;
    if (o == 0) {
        // From the start, a vertical list runs down into negative coordinates and a horizontal one
        // right into positive ones.
        if (IsVertical()) wc->IsResetChildPositionsNegative = true;
        if (IsHorizontal()) wc->IsResetChildPositionsNegative = false;
    }
    int minIndex = 0, maxIndex = 0;
    if (g == 1) {
        // The content node applies its limits only when they differ, so 0 to 0 would let a single
        // line wrap without limit. Real index 1 is not in _indexList, so a line there shows no
        // cells.
        maxIndex = 1;
        _indexList.push_back(0);
    } else if (g > 1 && IsVertical()) {
        minIndex = o - g + 1;
        maxIndex = o;
        for (int r = maxIndex; r >= 0; --r) _indexList.push_back(r);
        for (int r = -1; r >= minIndex; --r) _indexList.push_back(r);
    } else if (g > 1 && IsHorizontal()) {
        minIndex = -o;
        maxIndex = g - o - 1;
        for (int r = minIndex; r <= -1; ++r) _indexList.push_back(r);
        for (int r = 0; r <= maxIndex; ++r) _indexList.push_back(r);
    }
    wc->minIndex = minIndex;
    wc->maxIndex = maxIndex;

    // The view's leading edge goes to line 0's, as on the first load when every line is still
    // at the origin: bounds of lines a scroll left deep in the data would place it there.
    for (engine::Transform* line : LiveChildren(wc->GetTransform())) line->SetLocalPosition({});
    ResetPosition();
    // Binding starts here, so the limits and _indexList must be complete by now.
    wc->SortBasedOnScrollMovement(true);
    wc->WrapContent(true);
    if (IsInitPosBottom)
        MoveRelative({0, static_cast<float>(_dataSize) * static_cast<float>(cellHeight), 0});
    InvalidateBounds();
}

void WrapScrollView::RefreshList(bool isCreateNewItem, int offsetIndex) {
    ValidateSettings();
    if (!EnsureContent()) return;
    _isCreateNewItem = isCreateNewItem;
    if (IsActiveAndEnabled() && _isInited) {
        _delayUpdateFlag = false;
        // offsetIndex counts only when the last refresh had no data; later reloads keep the scroll
        // position. UpdateAllItem leaves the lines and the index range as they are, so it suits
        // changed content but not a changed number of items.
        if (_lastDataSize <= 0)
            LoadData(offsetIndex);
        else if (isCreateNewItem)
            LoadDataAndUseOldPos();
        else
            UpdateAllItem();
        _lastDataSize = _dataSize;
    } else {
        _delayUpdateFlag = true;
    }
}

void WrapScrollView::LoadDataAndUseOldPos() {
    if (!EnsureContent()) return;
    toolkit::UIPanel* panel = _panel.Get();
    engine::Transform& t = GetTransform();
    // Position and clip offset together describe one scroll state, so both are saved and both
    // restored; LoadData moves the view in between.
    const engine::Vector3 position = t.LocalPosition();
    const engine::Vector2 clip = panel->clipOffset();
    LoadData(0);
    t.SetLocalPosition(position);
    panel->SetClipOffset(clip);
    if (CommonWrapContent* wc = _wrapContent.Get()) wc->WrapContent(false);
    if (IsInitPosBottom)
        MoveRelative({0, static_cast<float>(_dataSize) * static_cast<float>(cellHeight), 0});
    InvalidateBounds();
    // If the data got shorter, the old position can lie past the new end, hence the instant
    // correction.
    RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

void WrapScrollView::UpdateAllItem() {
    if (CommonWrapContent* wc = _wrapContent.Get()) wc->UpdateAllItem();
}

void WrapScrollView::ResetViewPosition() {
    if (IsActiveAndEnabled() && _isStarted) {
        _delayResetPositionFlag = false;
        // Back to the first items: the live lines may be anywhere in the data, so their bounds
        // say nothing about where the list starts; a load from item 0 lays them out again.
        if (_wrapContent.Get() && _dataSize > 0)
            LoadData(0);
        else
            ResetPosition();
    } else {
        _delayResetPositionFlag = true;
    }
}

void WrapScrollView::PosToTargetItem(int targetIndex) {
    if (!IsVertical()) {
        engine::Log::Warning("WrapScrollView '" + Owner().Name() +
                             "': PosToTargetItem moves vertical lists only");
        return;
    }
    ValidateSettings();
    toolkit::UIPanel* panel = _panel.Get();
    if (!panel) return;
    const float s = panel->clipSoftness().y;
    const engine::Vector4 region = panel->finalClipRegion();
    const int h = cellHeight, c = cellCountPerGrid;
    // The scroll offset at which the t-th item, counted from 1, ends at the view's lower edge,
    // plus half the softness. With s 0, h 100, c 1 and region.w 400, off(10) is 1000 − 200 − 50 =
    // 750.
    auto off = [&](int t) {
        return s * 0.5f +
               (static_cast<float>((t * h) / c) - region.w * 0.5f - static_cast<float>(h) * 0.5f);
    };
    // The last item sets the limit: with only 8 items in that example, the result is 550.
    const float y = std::min(off(targetIndex), off(_dataSize));
    engine::Transform& tr = GetTransform();
    engine::Vector3 p = tr.LocalPosition();
    tr.SetLocalPosition({p.x, region.y + p.y + y, p.z});
    panel->SetClipOffset({0, -y});
    _isDelayWrapContent = true;
}

void WrapScrollView::_ValidateDelayWrapContent() {
    CommonWrapContent* wc = _wrapContent.Get();
    toolkit::UIPanel* panel = _panel.Get();
    if (!wc || !panel) return;
    const int h = cellHeight, c = std::max(cellCountPerGrid, 1);
    const float total = panel->clipSoftness().y * 0.5f +
                        (static_cast<float>((_dataSize * h) / c) - static_cast<float>(h) * 0.5f);
    wc->ResetChildPositionsBottom(total);
    InvalidateBounds();
}

void WrapScrollView::OnUpdateItem(engine::SceneObject* line, int, int realIndex) {
    if (!line) return;
    // With 3 cells per line and an _indexList of 0, −1, −2, −3, real index −2 is at place 2 and
    // holds items 6 to 8; of 8 items in all, its last cell is hidden. An index that is not listed
    // hides the whole line.
    auto at = std::find(_indexList.begin(), _indexList.end(), realIndex);
    const int p = at == _indexList.end() ? -1 : static_cast<int>(at - _indexList.begin());
    const int c = std::max(cellCountPerGrid, 1);
    engine::Handle<engine::SceneObject> lineHandle(line);
    // Held as handles because a callback may destroy cells or the line itself.
    std::vector<engine::Handle<engine::SceneObject>> cells;
    for (engine::Transform* t : line->GetTransform().Children()) cells.emplace_back(&t->Owner());
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        engine::SceneObject* cell = cells[static_cast<std::size_t>(i)].Get();
        if (!cell || !lineHandle.Get()) continue;
        const int dataIndex = p * c + i;
        // The test of i against c catches cells left over from a load with more cells per line;
        // they are hidden, not destroyed.
        if (i >= c || p < 0 || dataIndex < 0 || dataIndex >= _dataSize) {
            cell->SetActive(false);
            continue;
        }
        cell->SetActive(true);
        if (!onInitializeItem) continue;
        auto f = onInitializeItem;
        try {
            f(cell, dataIndex, realIndex);
        } catch (const std::exception& e) {
            engine::Log::Error("WrapScrollView '" + Owner().Name() +
                               "': onInitializeItem failed for data index " +
                               std::to_string(dataIndex) + ": " + e.what());
        }
    }
}

std::vector<engine::Transform*> WrapScrollView::GetGridList() const {
    std::vector<engine::Transform*> out;
    // Lines come in the order the content node keeps them, without those being destroyed.
    if (const CommonWrapContent* wc = _wrapContent.Get())
        for (engine::Transform* t : wc->GetChildrenList())
            if (t->IsAlive() && !t->Owner().IsDestroying()) out.push_back(t);
    return out;
}

std::vector<engine::SceneObject*> WrapScrollView::CacheItemList() const {
    std::vector<engine::SceneObject*> out;
    for (const auto& h : _cacheItemList)
        if (engine::SceneObject* go = h.Get()) out.push_back(go);
    return out;
}

}  // namespace shell
