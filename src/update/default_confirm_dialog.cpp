/*
 * Adds the stock dialog under the UI root, and returns null with a warning when that root is
 * missing.
 */
#include "update/default_confirm_dialog.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "ui/widgets/confirm_dialog.h"
#include "update/loading_ui.h"

namespace shell {

engine::SceneObject* DefaultConfirmDialog::Install() {
    // A scene that brought its own dialog keeps it, as there is one instance handle.
    if (ConfirmDialog::instance) return nullptr;
    engine::SceneObject* root = engine::SceneObject::Find(LoadingUI::kRootPath);
    if (!root) {
        engine::Log::Warning(std::string("No \"") + LoadingUI::kRootPath +
                             "\" for the default confirm dialog");
        return nullptr;
    }
    return ConfirmDialog::CreateDefault(root);
}

}  // namespace shell
