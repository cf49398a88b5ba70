#pragma once
// The base of list items and other script-built widgets; adds nothing to UIComponentBase yet.

#include "ui/widgets/ui_component_base.h"

namespace shell {

class WidgetUIBase : public UIComponentBase {
  public:
    void CreateChildren() override;
};

}  // namespace shell
