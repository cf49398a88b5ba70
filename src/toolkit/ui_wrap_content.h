#pragma once
// Keeps a long list in a few lines: the children of its object sit itemSize apart along the
// scroll view's axis, and whenever the panel's clip moves, a line that left the view by more
// than half the lines' span jumps to the other end (within minIndex … maxIndex, when those
// differ) and is handed to onInitializeItem with its new real index (its position along the
// axis over itemSize, rounded). With cullContent, lines well outside the view are switched
// off. While some line is held back by the index range, the scroll view's
// restrictWithinPanel is on (so the ends of the data stop the drag), otherwise off.
//
// Derived contents (a list's own) change the rules through the virtual operations.

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace toolkit {

class UIPanel;
class UIScrollView;

class UIWrapContent : public engine::Behaviour {
  public:
    using OnInitializeItem =
        std::function<void(engine::SceneObject* go, int wrapIndex, int realIndex)>;

    int itemSize = 100;
    bool cullContent = true;
    int minIndex = 0;
    int maxIndex = 0;
    bool hideInactive = false;
    OnInitializeItem onInitializeItem;

    // Finds the panel and its scroll view; false without a horizontal or vertical one.
    virtual bool CacheScrollView();
    // Children in the scroll view's order (x ascending, or y descending), laid out anew.
    virtual void SortBasedOnScrollMovement();
    virtual void SortAlphabetically();
    virtual void WrapContent();
    // Child i at i × itemSize along the axis (downwards for a vertical view).
    virtual void ResetChildPositions();
    // Hands a line to onInitializeItem with its real index.
    virtual void UpdateItem(engine::Transform* item, int index);

    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIWrapContent").Base(engine::kClass<engine::Behaviour>);
        d.Field("itemSize", &UIWrapContent::itemSize);
        d.Field("cullContent", &UIWrapContent::cullContent);
        d.Field("minIndex", &UIWrapContent::minIndex);
        d.Field("maxIndex", &UIWrapContent::maxIndex);
        d.Field("hideInactive", &UIWrapContent::hideInactive);
        d.Field("onInitializeItem", &UIWrapContent::onInitializeItem, engine::kScriptOnly);
    }

  protected:
    // The clip-move handler: wraps.
    virtual void OnMove(UIPanel* panel);

    engine::Transform* mTrans = nullptr;
    engine::Handle<UIPanel> mPanel;
    engine::Handle<UIScrollView> mScroll;
    bool mHorizontal = false;
    bool mFirstTime = true;
    std::vector<engine::Transform*> mChildren;
};

}  // namespace toolkit
