/*
 * Swaps the views; the selector's own object is hidden even when OneKeyLoginMode is unset.
 */
#include "platform/signin/login_mode_selector.h"

namespace shell {

void LoginModeSelector::UseOneKeyLogin() {
    if (engine::SceneObject* mode = OneKeyLoginMode.Get()) mode->SetActive(true);
    Owner().SetActive(false);
}

}  // namespace shell
