#pragma once
// The base of list items and other script-built widgets; adds nothing to UIComponentBase yet.

#include "ui/widgets/ui_component_base.h"

namespace shell {

class WidgetUIBase : public UIComponentBase {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("WidgetUIBase").Base(engine::kClass<UIComponentBase>);
    }
    void CreateChildren() override;
};

}  // namespace shell
