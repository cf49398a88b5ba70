/*
 * Places a grid's child transforms in cells by writing their local positions. Reposition takes the
 * filtered and ordered children from GetChildList, turns each index into a column and a row, and
 * ends with the onReposition callback. Start runs it once; after that Update runs it only when
 * repositionNow is set, so a changed field shows after a direct call or that flag.
 */
#include "toolkit/ui_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"

namespace toolkit {

bool UIGrid::SortHorizontal(const engine::Transform* a, const engine::Transform* b) {
    return a->LocalPosition().x < b->LocalPosition().x;
}

bool UIGrid::SortVertical(const engine::Transform* a, const engine::Transform* b) {
    return a->LocalPosition().y > b->LocalPosition().y;
}

bool UIGrid::SortByName(const engine::Transform* a, const engine::Transform* b) {
    return a->Owner().Name() < b->Owner().Name();
}

std::vector<engine::Transform*> UIGrid::GetChildList() const {
    std::vector<engine::Transform*> list;
    for (engine::Transform* c : GetTransform().Children())
        if (c->IsAlive() && !c->Owner().IsDestroying() &&
            (!hideInactive || c->Owner().ActiveSelf()))
            list.push_back(c);
    // The sorts are stable, so children with equal keys keep their sibling order. The two position
    // sorts read what the last Reposition wrote, so a child moved past its neighbour trades cells
    // with it on the next run.
    switch (sorting) {
        case Sorting::Alphabetic:
            std::stable_sort(list.begin(), list.end(), SortByName);
            break;
        case Sorting::Horizontal:
            std::stable_sort(list.begin(), list.end(), SortHorizontal);
            break;
        case Sorting::Vertical:
            std::stable_sort(list.begin(), list.end(), SortVertical);
            break;
        case Sorting::Custom:
            if (onCustomSort) std::stable_sort(list.begin(), list.end(), onCustomSort);
            break;
        case Sorting::None:
            break;
    }
    return list;
}

engine::Transform* UIGrid::GetChild(int index) const {
    auto list = GetChildList();
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? list[static_cast<std::size_t>(index)]
               : nullptr;
}

void UIGrid::Reposition() {
    // Cleared before the callback, so a handler that sets it again gets another pass on the next
    // Update.
    repositionNow = false;
    auto list = GetChildList();
    int n = static_cast<int>(list.size());
    if (n > 0) {
        int perLine = maxPerLine > 0 ? maxPerLine : n;
        // Rounds up: 7 children at 3 per line give (7 + 2) / 3 = 3 lines.
        int lines = (n + perLine - 1) / perLine;
        int cols = arrangement == Arrangement::Horizontal ? std::min(n, perLine) : lines;
        int rows = arrangement == Arrangement::Horizontal ? lines : std::min(n, perLine);
        // The block spans from the first cell's centre to the last one's; the pivot picks the
        // point of that span that lands on the origin.
        engine::Vector2 po = GetPivotOffset(pivot);
        // With 3 columns of 200 and po.x = 0.5, dx is -200 and the columns land at -200, 0 and
        // 200.
        float dx = -po.x * static_cast<float>(cols - 1) * cellWidth;
        float dy = (1 - po.y) * static_cast<float>(rows - 1) * cellHeight;
        for (int i = 0; i < n; ++i) {
            int line = i / perLine, slot = i % perLine;
            int x = arrangement == Arrangement::Horizontal ? slot : line;
            int y = arrangement == Arrangement::Horizontal ? line : slot;
            engine::Transform* t = list[static_cast<std::size_t>(i)];
            float z = t->LocalPosition().z;
            t->SetLocalPosition({dx + static_cast<float>(x) * cellWidth,
                                 dy - static_cast<float>(y) * cellHeight, z});
        }
    }
    // Runs for an empty grid too, and through a copy, since the handler may replace onReposition
    // while it runs.
    auto done = onReposition;
    if (done) done();
}

void UIGrid::Start() {
    Reposition();
}

void UIGrid::Update() {
    if (repositionNow) Reposition();
}

}  // namespace toolkit
