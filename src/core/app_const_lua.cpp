/*
 * Publishes the application constants to scripts as static members of one class, AppConst, in a
 * single registration chain.
 */
#include "core/app_const_lua.h"

#include <string>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/app_const.h"

namespace shell {

void RegisterAppConstLua(bridge::LuaState& lua) {
    // The text getters build a std::string from the literal or view, so each returns an owned
    // value. ConfigPath is bound by address instead, so a script's assignment reaches the variable
    // C++ reads. FrameworkRoot needs a getter because its result depends on the current app.
    bridge::Class<AppConst>(lua, "AppConst")
        .StaticProperty("DebugMode", [] { return AppConst::DebugMode; })
        .StaticProperty("ExampleMode", [] { return AppConst::ExampleMode; })
        .StaticProperty("UpdateMode", [] { return AppConst::UpdateMode; })
        .StaticProperty("LuaByteMode", [] { return AppConst::LuaByteMode; })
        .StaticProperty("LuaBundleMode", [] { return AppConst::LuaBundleMode; })
        .StaticProperty("AppName", [] { return std::string(AppConst::AppName); })
        .StaticProperty("LuaTempDir", [] { return std::string(AppConst::LuaTempDir); })
        .StaticProperty("AppPrefix", [] { return std::string(AppConst::AppPrefix); })
        .StaticProperty("ExtName", [] { return std::string(AppConst::ExtName); })
        .StaticProperty("AssetDir", [] { return std::string(AppConst::AssetDir); })
        .StaticProperty("WebUrl", [] { return std::string(AppConst::WebUrl); })
        .StaticField("ConfigPath", &AppConst::ConfigPath)
        .StaticProperty("FrameworkRoot", [] { return AppConst::FrameworkRoot(); });
}

}  // namespace shell
