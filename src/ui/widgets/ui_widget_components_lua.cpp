/*
 * Lists the widgets once in a class table, with a binder for those that have Lua members beyond
 * their described fields, and takes the engine registration from that same list.
 */
#include "core/class_table_lua.h"
#include "toolkit/toolkit_components.h"
#include "ui/widgets/btn_template.h"
#include "ui/widgets/btn_template_lua.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/confirm_dialog_lua.h"
#include "ui/widgets/map_element_id.h"
#include "ui/widgets/ui_component_base.h"
#include "ui/widgets/ui_component_base_lua.h"
#include "ui/widgets/ui_effect.h"
#include "ui/widgets/ui_effect_lua.h"
#include "ui/widgets/ui_event.h"
#include "ui/widgets/ui_event_lua.h"
#include "ui/widgets/ui_param.h"
#include "ui/widgets/ui_widget_components.h"
#include "ui/widgets/widget_ui_base.h"

namespace shell {

void UIWidgetComponents::AddTo(ClassTable& t) {
    // The order matters to classes that build on others: UIComponentBase precedes the two derived
    // from it, and the BtnType table precedes BtnTemplate.
    t.Component<UIComponentBase>(&BindUIComponentBaseMembers)
        .Component<WidgetUIBase>()
        .Script(&RegisterBtnTypeLua)
        .Component<BtnTemplate>(&BindBtnTemplateMembers)
        .Component<UIEvent>(&BindUIEventMembers)
        .Component<UIEffect>(&BindUIEffectMembers)
        .Component<UIParam>()
        .Component<MapElementId>()
        .Component<ConfirmDialog>(&BindConfirmDialogMembers);
}

void UIWidgetComponents::Register() {
    // The widgets' templates hold toolkit widgets too.
    toolkit::ToolkitComponents::Register();
    // Hands over AddTo itself, so a widget added to the list above is registered here too.
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
