#pragma once
// A vertical list for items of varying height (messages): at most itemNumb item objects stay
// alive for any number of data items, the newest at the bottom. New items are appended at the
// bottom; when the user scrolls, the item that left the view at one end is filled with the
// next older or newer data item (onSetData) and moved to the other end, one item per move.
//
// Coordinates are the container's, y up: an item's y is its top edge (item templates have their
// pivot at the top), its bottom lies its widget height lower, and y = 0 is the bottom of the
// visible area at the view's home position (origScrollViewPosy). The fill callback must leave
// the item's widget height final; the list reads it right after the call.

#include <functional>
#include <vector>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/vector3.h"
#include "toolkit/ui_scroll_view.h"
#include "toolkit/ui_widget.h"

namespace shell {

class FreeScrollView : public toolkit::UIScrollView {
  public:
    using OnSetData = std::function<void(engine::SceneObject* item, int dataIndex)>;

    // A scene object copied as a template, or an object template asset.
    engine::Handle<engine::Object> itemTemplate;
    int itemNumb = 16;
    engine::Handle<toolkit::UIWidget> container;
    std::vector<engine::Handle<engine::SceneObject>> msgList;
    std::vector<int> msgIndexList;
    int totalCount = 0;
    float totalOffSet = 0;
    int origScrollViewPosy = 287;
    float WinTopBorderPosy = 581;
    float WinBottomBorderPosy = -150;
    int panelHeight = 0;
    float totaloffsetNotBeyondPanel = 0;
    float topItemLocalPosy = 0;
    float topItemGlobalPosy = 0;
    float bottomItemLocalPosy = 0;
    float bottomItemGlobalPosy = 0;
    float bottomItemBottomBorder = 0;
    OnSetData onSetData;

    // Shows the newest min(len, itemNumb) of len data items.
    void Init(int len);
    void AdjustHeight(int height);
    // One data item was appended.
    void AddNewLine();
    void ListMoveUp(float offSet);
    // The toolkit's move, then the recycling check.
    void MoveRelative(engine::Vector3 relative) override;
    void CheckScrollView(engine::Vector3 relative);
    // Fills every live item again from the newest data item down and goes home.
    void ResetToBottom();
    // Destroys every item and goes home.
    void ClearAndReset();

    template <class D>
    static void Describe(D& d) {
        d.Name("FreeScrollView").Base(engine::kClass<toolkit::UIScrollView>);
        d.Field("itemTemplate", &FreeScrollView::itemTemplate);
        d.Field("itemNumb", &FreeScrollView::itemNumb);
        d.Field("container", &FreeScrollView::container);
        d.Field("origScrollViewPosy", &FreeScrollView::origScrollViewPosy);
        d.Field("WinTopBorderPosy", &FreeScrollView::WinTopBorderPosy);
        d.Field("WinBottomBorderPosy", &FreeScrollView::WinBottomBorderPosy);
        d.Field("panelHeight", &FreeScrollView::panelHeight);
        d.Field("onSetData", &FreeScrollView::onSetData, engine::kScriptOnly);
        d.Field("msgList", &FreeScrollView::msgList, engine::kScriptOnlyReadOnly);
        d.Field("msgIndexList", &FreeScrollView::msgIndexList, engine::kScriptOnlyReadOnly);
        d.Field("totalCount", &FreeScrollView::totalCount, engine::kScriptOnlyReadOnly);
        d.Field("totalOffSet", &FreeScrollView::totalOffSet, engine::kScriptOnlyReadOnly);
        d.Field("totaloffsetNotBeyondPanel", &FreeScrollView::totaloffsetNotBeyondPanel,
                engine::kScriptOnlyReadOnly);
        d.Field("topItemLocalPosy", &FreeScrollView::topItemLocalPosy, engine::kScriptOnlyReadOnly);
        d.Field("topItemGlobalPosy", &FreeScrollView::topItemGlobalPosy,
                engine::kScriptOnlyReadOnly);
        d.Field("bottomItemLocalPosy", &FreeScrollView::bottomItemLocalPosy,
                engine::kScriptOnlyReadOnly);
        d.Field("bottomItemGlobalPosy", &FreeScrollView::bottomItemGlobalPosy,
                engine::kScriptOnlyReadOnly);
        d.Field("bottomItemBottomBorder", &FreeScrollView::bottomItemBottomBorder,
                engine::kScriptOnlyReadOnly);
    }

  private:
    // The view's local y minus its home y.
    float Displacement() const;
    static float HeightOf(const engine::SceneObject* item);
    static float YOf(const engine::SceneObject* item);
    static void Place(engine::SceneObject* item, float y);
    void SetData(engine::SceneObject* item, int index);
    engine::SceneObject* NewItem();
    void UpdateBorders();
    // Moves the view home with the toolkit's move (no recycling).
    void GoHome();
    bool templateWarned_ = false;
};

}  // namespace shell
