/*
 * Computes the path on each call, so it follows whichever app is current.
 */
#include "core/app_const.h"

#include "engine/app.h"

namespace shell {

std::string AppConst::FrameworkRoot() {
    const engine::App* app = engine::App::Current();
    return (app ? app->DataPath() : std::string()) + "/" + AppName;
}

}  // namespace shell
