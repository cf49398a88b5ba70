/*
 * Forwards the hook to the base class, whose version is empty.
 */
#include "ui/widgets/widget_ui_base.h"

namespace shell {

void WidgetUIBase::CreateChildren() {
    UIComponentBase::CreateChildren();
}

}  // namespace shell
