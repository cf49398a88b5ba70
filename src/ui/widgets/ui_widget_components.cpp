/*
 * Enters the widgets and their field names in the engine's component registry, so that scenes and
 * templates can carry them. The toolkit's components go in first, because widgets hold handles to
 * toolkit types. The registry works with the name strings given here, so a renamed member and its
 * string have to be considered separately.
 */
#include "ui/widgets/ui_widget_components.h"

#include "engine/component_registry.h"
#include "toolkit/toolkit_components.h"
#include "ui/widgets/btn_template.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/map_element_id.h"
#include "ui/widgets/ui_component_base.h"
#include "ui/widgets/ui_effect.h"
#include "ui/widgets/ui_event.h"
#include "ui/widgets/ui_param.h"
#include "ui/widgets/widget_ui_base.h"

namespace shell {

void UIWidgetComponents::Register() {
    toolkit::ToolkitComponents::Register();
    auto& registry = engine::ComponentRegistry::Instance();
    // Stands before WidgetUIBase and BtnTemplate, which name it as their base.
    registry.Register<UIComponentBase>("UIComponentBase")
        .Field("templatePath", &UIComponentBase::templatePath);
    // Has no fields of its own to list; templatePath belongs to the base.
    registry.Register<WidgetUIBase>("WidgetUIBase").Base<UIComponentBase>();
    registry.Register<BtnTemplate>("BtnTemplate")
        .Base<UIComponentBase>()
        .Field("btnList", &BtnTemplate::btnList)
        .Field("showBtn", &BtnTemplate::showBtn)
        .Field("label", &BtnTemplate::label)
        .Field("numLabel", &BtnTemplate::numLabel)
        .Field("con", &BtnTemplate::con);
    registry.Register<UIEvent>("UIEvent")
        .Field("eventName", &UIEvent::eventName)
        .Field("eventTag", &UIEvent::eventTag);
    registry.Register<UIEffect>("UIEffect").Field("order", &UIEffect::order);
    registry.Register<UIParam>("UIParam").Field("param", &UIParam::param);
    registry.Register<MapElementId>("MapElementId").Field("Eid", &MapElementId::Eid);
    // The callbacks onOK and onCancel are left out: Show sets them at run time, and a scene or
    // template has no way to store a function.
    registry.Register<ConfirmDialog>("ConfirmDialog")
        .Field("textMessage", &ConfirmDialog::textMessage)
        .Field("textTitle", &ConfirmDialog::textTitle)
        .Field("buttonOK", &ConfirmDialog::buttonOK)
        .Field("buttonCancel", &ConfirmDialog::buttonCancel)
        .Field("buttonClose", &ConfirmDialog::buttonClose)
        .Field("lb_ButtonOK", &ConfirmDialog::lb_ButtonOK)
        .Field("lb_ButtonCancel", &ConfirmDialog::lb_ButtonCancel)
        .Field("view", &ConfirmDialog::view)
        .Field("buttonOKGO", &ConfirmDialog::buttonOKGO)
        .Field("buttonCancelGO", &ConfirmDialog::buttonCancelGO);
}

}  // namespace shell
