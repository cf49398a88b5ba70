#pragma once
// The content node of a WrapScrollView: its children are the list's lines, laid out itemSize
// apart along the scroll axis (towards negative coordinates with IsResetChildPositionsNegative),
// and whenever the panel's clip moves (IsWrapContentWhenMove) a line that left the view by more
// than the wrap distance jumps to the other end (as often as it takes to come back within it),
// within minIndex … maxIndex when those differ, and is handed to onInitializeItem with its new
// real index.
//
// The wrap distance is the larger of half the lines' span and viewExtents. A line's real index
// is the floor of its position along the axis over itemSize; a line that stays in range is bound
// only during the node's first frame, so scrolling re-binds exactly the lines that wrapped.

#include <vector>

#include "engine/class_description.h"
#include "toolkit/ui_wrap_content.h"

namespace shell {

class CommonWrapContent : public toolkit::UIWrapContent {
  public:
    float viewExtents = -1;
    bool IsResetChildPositionsNegative = true;
    bool IsWrapContentWhenMove = true;

    // The lines sorted in the scroll view's order (x ascending, or y descending) and laid out
    // anew; bound when needUpdate. Nothing without a horizontal or vertical scroll view.
    void SortBasedOnScrollMovement(bool needUpdate);
    void SortBasedOnScrollMovement() override { SortBasedOnScrollMovement(true); }
    void SortAlphabetically() override;
    // Line i at i × itemSize along the axis (negated with IsResetChildPositionsNegative).
    void ResetChildPositions(bool needUpdate);
    void ResetChildPositions() override { ResetChildPositions(true); }
    // Line i at itemSize × 0.5 + i × itemSize − totalSize on the y axis, without binding.
    void ResetChildPositionsBottom(float totalSize);
    void WrapContent(bool updateItem);
    void WrapContent() override { WrapContent(true); }
    void UpdateItem(engine::Transform* item, int index) override;
    // Binds every line with its place in the sorted list as index.
    void UpdateAllItem();
    const std::vector<engine::Transform*>& GetChildrenList() const { return mChildren; }
    // Forgets a line that is about to be destroyed.
    void RemoveChild(const engine::Transform* line) { std::erase(mChildren, line); }
    // The real index a line at this position has.
    int RealIndexOf(const engine::Transform& line) const;
    bool firstTime() const { return mFirstTime; }

    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("CommonWrapContent").Base(engine::kClass<toolkit::UIWrapContent>);
        d.Field("viewExtents", &CommonWrapContent::viewExtents);
        d.Field("IsResetChildPositionsNegative", &CommonWrapContent::IsResetChildPositionsNegative);
        d.Field("IsWrapContentWhenMove", &CommonWrapContent::IsWrapContentWhenMove);
    }

  protected:
    void OnMove(toolkit::UIPanel* panel) override;

  private:
    // The live children, in sibling order.
    void CollectChildren();
    float Pitch() const;
};

}  // namespace shell
