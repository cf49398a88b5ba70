/*
 * Builds the Lua folder paths from the application's data and persistent data paths, anew on each
 * call.
 */
#include "scripting/lua_const.h"

#include "resources/load_manager.h"

namespace shell {

std::string LuaConst::luaDir() {
    return LoadManager::Application_dataPath() + "/Brakmor/Lua";
}

std::string LuaConst::luaResDir() {
    return LoadManager::Application_persistentDataPath() + "/" + osDir() + "/Lua";
}

std::string LuaConst::zbsDir() {
    return luaResDir() + "/mobdebug/";
}

}  // namespace shell
