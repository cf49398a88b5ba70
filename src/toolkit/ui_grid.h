#pragma once
// Lays its children out in cells: `cellWidth` × `cellHeight`, `maxPerLine` per row
// (Horizontal) or column (Vertical) before the next one starts (0: one line), cell 0 at the
// origin with rows going down and columns going right, then the whole block moved so the
// pivot lies on the origin (TopLeft keeps it; Center centres the block on the first cell's
// line ...). Children are taken in sibling order or sorted (by name, by x ascending, by y
// descending, or by a custom comparison); inactive ones are skipped with hideInactive.
// Reposition runs on its first frame and whenever repositionNow is set.

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "toolkit/toolkit_math.h"

namespace engine {
class Transform;
}

namespace toolkit {

class UIGrid : public engine::Behaviour {
  public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };
    enum class Sorting { None = 0, Alphabetic = 1, Horizontal = 2, Vertical = 3, Custom = 4 };
    using Compare = std::function<bool(const engine::Transform*, const engine::Transform*)>;

    Arrangement arrangement = Arrangement::Horizontal;
    Sorting sorting = Sorting::None;
    Pivot pivot = Pivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200;
    float cellHeight = 200;
    bool hideInactive = true;
    bool repositionNow = false;
    Compare onCustomSort;
    std::function<void()> onReposition;

    // The children the grid places, in the order it places them.
    std::vector<engine::Transform*> GetChildList() const;
    engine::Transform* GetChild(int index) const;
    void Reposition();

    // The grid's orders: x ascending, y descending, by name.
    static bool SortHorizontal(const engine::Transform* a, const engine::Transform* b);
    static bool SortVertical(const engine::Transform* a, const engine::Transform* b);
    static bool SortByName(const engine::Transform* a, const engine::Transform* b);

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIGrid").Base(engine::kClass<engine::Behaviour>);
        d.Field("arrangement", &UIGrid::arrangement);
        d.Field("sorting", &UIGrid::sorting);
        d.Field("pivot", &UIGrid::pivot);
        d.Field("maxPerLine", &UIGrid::maxPerLine);
        d.Field("cellWidth", &UIGrid::cellWidth);
        d.Field("cellHeight", &UIGrid::cellHeight);
        d.Field("hideInactive", &UIGrid::hideInactive);
        d.Field("repositionNow", &UIGrid::repositionNow);
        d.Field("onReposition", &UIGrid::onReposition, engine::kScriptOnly);
    }
};

}  // namespace toolkit
