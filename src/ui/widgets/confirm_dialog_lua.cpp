/*
 * Gives scripts the dialog's static operations, its live instance and its visibility. Show alone
 * goes through a lambda, because a script may leave out or pass nil for each argument after the
 * message.
 */
#include "ui/widgets/confirm_dialog_lua.h"

#include <optional>

#include "bridge/bridge.h"
#include "ui/widgets/confirm_dialog.h"

namespace shell {

void BindConfirmDialogMembers(bridge::Class<ConfirmDialog>& c) {
    using Action = std::optional<std::function<void()>>;
    // nil stands for "no callback" anywhere in the list, as the scripts write it.
    c.Static(
         "Show",
         [](std::string message, Action onOK, Action onCancel, std::optional<std::string> lb_BtnOK,
            std::optional<std::string> lb_BtnCancel, std::optional<std::string> lb_title) {
             // An absent callback becomes an empty std::function, so a script that passes only
             // onOK gets the one-button dialog. The default captions are spelled out again because
             // explicit arguments bypass those in the C++ declaration; keep the two in step.
             ConfirmDialog::Show(std::move(message), onOK.value_or(nullptr),
                                 onCancel.value_or(nullptr), lb_BtnOK.value_or("ok"),
                                 lb_BtnCancel.value_or("cancel"), lb_title.value_or("Tip"));
         })
        .Static("Close", &ConfirmDialog::Close)
        .Static("Destroy", &ConfirmDialog::Destroy)
        .Static("CreateDefault", &ConfirmDialog::CreateDefault)
        .StaticProperty("instance", [] { return ConfirmDialog::instance.Get(); })
        .Property("visible", &ConfirmDialog::visible, &ConfirmDialog::SetVisible);
}

}  // namespace shell
