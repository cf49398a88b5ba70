#pragma once
// A list that keeps only as many item renderers alive as fit its view plus a margin, and
// re-binds them to other data items as the user scrolls. It is a toolkit scroll view whose
// content node (CommonWrapContent) holds the lines: each line is a grid of cellCountPerGrid
// cells side by side across the scroll axis, each cell an instance of ItemRenderer, and line L
// shows data items L × cellCountPerGrid … L × cellCountPerGrid + cellCountPerGrid − 1.
// Only the Horizontal and Vertical movements are supported.
//
// The scripts set ItemRenderer, the cell settings and onInitializeItem, then SetDataSize and
// RefreshList; for each visible cell the list calls onInitializeItem(cell, dataIndex,
// realIndex). A refresh asked for while the list is not active and enabled waits for the next
// enable (and then loads from offset 0); the first refresh after a data size of 0 is a full
// LoadData. ResetViewPosition shows the list from its first item again (a load from offset 0);
// asked for before the first frame or while inactive, it happens on the next frame the list is
// active.
//
// Settings that would divide by zero (cellCountPerGrid, cellWidth or cellHeight below 1) are
// raised to 1 with an error line; a missing ItemRenderer leaves the lines empty (an error
// line) until it is set; a binding callback that raises is logged and the other cells are
// still bound.

#include <functional>
#include <vector>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "toolkit/ui_scroll_view.h"
#include "ui/lists/common_wrap_content.h"

namespace toolkit {
class UIPanel;
}

namespace shell {

class WrapScrollView : public toolkit::UIScrollView {
  public:
    // (cell scene object, data index, real index)
    using OnInitializeItem =
        std::function<void(engine::SceneObject* cell, int dataIndex, int realIndex)>;
    // (data size, panel, item size) -> lines to keep
    using GetCacheItemCountDelegate =
        std::function<int(int dataSize, toolkit::UIPanel* panel, int itemSize)>;

    engine::Handle<CommonWrapContent> _wrapContent;
    engine::Handle<toolkit::UIPanel> _panel;
    int _rendererCacheOffsetCount = 2;
    // A scene object copied as a template, or an object template asset.
    engine::Handle<engine::Object> ItemRenderer;
    bool calcCellByPanelSize = true;
    int cellCountPerGrid = 3;
    int cellWidth = 100;
    int cellHeight = 100;
    bool IsCacheItemCell = true;
    bool IsInitPosBottom = false;
    OnInitializeItem onInitializeItem;
    GetCacheItemCountDelegate onGetCacheItemCount;

    std::vector<int> _indexList;
    std::vector<engine::Handle<engine::SceneObject>> _cacheItemList;
    int _dataSize = 0;
    bool _delayUpdateFlag = false;
    bool _isCreateNewItem = false;
    int _lastDataSize = 0;
    bool _delayResetPositionFlag = false;
    bool _isInited = false;
    bool _isStarted = false;
    bool _isDelayWrapContent = false;

    void SetDataSize(int size) { _dataSize = size; }
    int GetDataSize() const { return _dataSize; }
    // dataSize div cellCountPerGrid, plus one for a remainder.
    int GetGridCountByDataSize(int dataSize);
    void RefreshList(bool isCreateNewItem = true, int offsetIndex = 0);
    // A full rebuild showing the line of data item offsetIndex at the leading edge.
    void LoadData(int offsetIndex = 0);
    // A full rebuild that keeps the scroll position.
    void LoadDataAndUseOldPos();
    void UpdateAllItem();
    void ResetViewPosition();
    // Vertical lists: scrolls so the target index's line is in view, laying the lines out from
    // the bottom on the next frame.
    void PosToTargetItem(int targetIndex);
    void PosToBottom() { PosToTargetItem(_dataSize); }
    std::vector<engine::Transform*> GetGridList() const;
    toolkit::UIPanel* GetPanel() const { return _panel.Get(); }
    CommonWrapContent* GetWrapContent() const { return _wrapContent.Get(); }
    // Every live cell, in creation order.
    std::vector<engine::SceneObject*> CacheItemList() const;
    // The lines that fit the view: its height over the content's item size.
    int GetMaxTrueCacheCount() const;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("WrapScrollView").Base(engine::kClass<toolkit::UIScrollView>);
        d.Field("_wrapContent", &WrapScrollView::_wrapContent);
        d.Field("_panel", &WrapScrollView::_panel, engine::kSerializedOnly);
        d.Field("_rendererCacheOffsetCount", &WrapScrollView::_rendererCacheOffsetCount,
                engine::kSerializedOnly);
        d.Field("ItemRenderer", &WrapScrollView::ItemRenderer);
        d.Field("calcCellByPanelSize", &WrapScrollView::calcCellByPanelSize);
        d.Field("cellCountPerGrid", &WrapScrollView::cellCountPerGrid);
        d.Field("cellWidth", &WrapScrollView::cellWidth);
        d.Field("cellHeight", &WrapScrollView::cellHeight);
        d.Field("IsCacheItemCell", &WrapScrollView::IsCacheItemCell);
        d.Field("IsInitPosBottom", &WrapScrollView::IsInitPosBottom);
        d.Field("onInitializeItem", &WrapScrollView::onInitializeItem, engine::kScriptOnly);
        d.Field("onGetCacheItemCount", &WrapScrollView::onGetCacheItemCount, engine::kScriptOnly);
        d.Field("_indexList", &WrapScrollView::_indexList, engine::kScriptOnlyReadOnly);
        d.Field("_dataSize", &WrapScrollView::_dataSize, engine::kScriptOnlyReadOnly);
        d.Field("_delayUpdateFlag", &WrapScrollView::_delayUpdateFlag, engine::kScriptOnlyReadOnly);
        d.Field("_isCreateNewItem", &WrapScrollView::_isCreateNewItem, engine::kScriptOnlyReadOnly);
        d.Field("_lastDataSize", &WrapScrollView::_lastDataSize, engine::kScriptOnlyReadOnly);
        d.Field("_delayResetPositionFlag", &WrapScrollView::_delayResetPositionFlag,
                engine::kScriptOnlyReadOnly);
        d.Field("_isInited", &WrapScrollView::_isInited, engine::kScriptOnlyReadOnly);
        d.Field("_isStarted", &WrapScrollView::_isStarted, engine::kScriptOnlyReadOnly);
        d.Field("_isDelayWrapContent", &WrapScrollView::_isDelayWrapContent,
                engine::kScriptOnlyReadOnly);
    }

  protected:
    // The lines to keep alive (see the class comment of the lists' docs).
    virtual int GetCacheItemCount(int dataSize, toolkit::UIPanel* panel, int itemSize);
    // The content node's line binder.
    void OnUpdateItem(engine::SceneObject* line, int childIndex, int realIndex);
    // Makes exactly the cache count of lines, each with cellCountPerGrid cells.
    void CreateCaheItemRenderer(int cacheCount);

  private:
    // Finds the panel and makes the content node when missing; false without a panel.
    bool EnsureContent();
    // Raises settings that would divide by zero to 1, with an error line.
    void ValidateSettings();
    void ApplyParametersByMovement();
    // The offset line O for LoadData and whether the list is pinned to its end.
    int validateOffsetIndex(int offsetIndex, int gridCount, bool& pinnedToEnd) const;
    void _ValidateDelayWrapContent();
    engine::SceneObject* NewCell(engine::SceneObject& line);
    engine::SceneObject* NewLine();
    bool IsVertical() const { return movement == Movement::Vertical; }
    bool IsHorizontal() const { return movement == Movement::Horizontal; }

    int lineCounter_ = 0;
    bool templateWarned_ = false;
};

}  // namespace shell
