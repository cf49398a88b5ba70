#include "boot/script_start.h"

#include <stdexcept>
#include <string>

#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "scripting/lua_manager.h"

namespace shell {
namespace {

const char* LuaTypeName(int type) {
    switch (type) {
        case LUA_TNONE:
        case LUA_TNIL:
            return "nil";
        case LUA_TBOOLEAN:
            return "boolean";
        case LUA_TNUMBER:
            return "number";
        case LUA_TSTRING:
            return "string";
        case LUA_TTABLE:
            return "table";
        case LUA_TFUNCTION:
            return "function";
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA:
            return "userdata";
        case LUA_TTHREAD:
            return "thread";
        default:
            return "value";
    }
}

}  // namespace

bool ScriptStart::RerunLastEntry() {
    if (!last_) return false;
    const Entry e = *last_;
    RunEntry(e.file, e.entry, e.setIsTest);
    return true;
}

void ScriptStart::RunEntry(std::string_view file, std::string_view entry, bool setIsTest) {
    last_ = Entry{std::string(file), std::string(entry), setIsTest};
    LuaManager* luaManager = AppFacade::Instance().luaManager();
    if (!luaManager)
        throw std::runtime_error("no Lua manager to start " + std::string(file) + " with");
    luaManager->DestroyLua();
    luaManager->InitStart();
    bridge::LuaState* lua = luaManager->lua();
    if (!lua) throw std::runtime_error("the Lua manager started no VM for " + std::string(file));
    if (setIsTest) lua->Set("IsTest", true);
    luaManager->DoFile<void>(file);
    bridge::LuaRef value = lua->Get<bridge::LuaRef>(entry);
    if (value.Type() != LUA_TFUNCTION) {
        throw std::runtime_error("the global '" + std::string(entry) + "' set by " +
                                 std::string(file) + " is not a function (a " +
                                 LuaTypeName(value.Type()) + " value)");
    }
    value.As<bridge::LuaFunction>().Call();
}

}  // namespace shell
