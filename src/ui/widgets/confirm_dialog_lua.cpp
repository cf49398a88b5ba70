#include "ui/widgets/confirm_dialog_lua.h"

#include <optional>

#include "bridge/bridge.h"
#include "ui/widgets/confirm_dialog.h"

namespace shell {

void RegisterConfirmDialogLua(bridge::LuaState& lua) {
    using Action = std::optional<std::function<void()>>;
    bridge::Class<ConfirmDialog>(lua, "ConfirmDialog")
        .Base<engine::Behaviour>()
        // nil stands for "no callback" anywhere in the list, as the scripts write it.
        .Static("Show",
                [](std::string message, Action onOK, Action onCancel,
                   std::optional<std::string> lb_BtnOK, std::optional<std::string> lb_BtnCancel,
                   std::optional<std::string> lb_title) {
                    ConfirmDialog::Show(std::move(message), onOK.value_or(nullptr),
                                        onCancel.value_or(nullptr), lb_BtnOK.value_or("ok"),
                                        lb_BtnCancel.value_or("cancel"), lb_title.value_or("Tip"));
                })
        .Static("Close", &ConfirmDialog::Close)
        .Static("Destroy", &ConfirmDialog::Destroy)
        .Static("CreateDefault", &ConfirmDialog::CreateDefault)
        .StaticProperty("instance", [] { return ConfirmDialog::instance.Get(); })
        .Property("visible", &ConfirmDialog::visible, &ConfirmDialog::SetVisible)
        .Field("textMessage", &ConfirmDialog::textMessage)
        .Field("textTitle", &ConfirmDialog::textTitle)
        .Field("buttonOK", &ConfirmDialog::buttonOK)
        .Field("buttonCancel", &ConfirmDialog::buttonCancel)
        .Field("buttonClose", &ConfirmDialog::buttonClose)
        .Field("lb_ButtonOK", &ConfirmDialog::lb_ButtonOK)
        .Field("lb_ButtonCancel", &ConfirmDialog::lb_ButtonCancel)
        .Field("view", &ConfirmDialog::view)
        .Field("buttonOKGO", &ConfirmDialog::buttonOKGO)
        .Field("buttonCancelGO", &ConfirmDialog::buttonCancelGO)
        .Field("onOK", &ConfirmDialog::onOK)
        .Field("onCancel", &ConfirmDialog::onCancel);
}

}  // namespace shell
