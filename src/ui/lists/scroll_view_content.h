#pragma once
// A plain content node that stacks the items it is given downwards and grows its own widget's
// height by each one (no recycling): for short lists of items of varying height.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "toolkit/ui_widget.h"

namespace shell {

class ScrollViewContent : public engine::Behaviour {
  public:
    std::vector<engine::Handle<engine::SceneObject>> items;
    engine::Handle<toolkit::UIWidget> container;

    // Moves the item under the content (keeping its local values) below the last one.
    void AddNewLine(engine::SceneObject* item);
    void ClearAndReset();

    void Awake() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("ScrollViewContent").Base(engine::kClass<engine::Behaviour>);
        d.Field("items", &ScrollViewContent::items, engine::kScriptOnlyReadOnly);
        d.Field("container", &ScrollViewContent::container, engine::kScriptOnlyReadOnly);
    }

  private:
    // The height stacked so far: the container's, except that a widget cannot be lower than
    // its minimum, so an emptied content starts again at 0.
    int stacked_ = 0;
};

}  // namespace shell
