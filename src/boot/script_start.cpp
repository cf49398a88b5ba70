/*
 * Starts a script entry on a fresh VM and remembers it for a rerun. RunEntry restarts the VM, runs
 * the file, then looks up and calls the global that the file should have set.
 */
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

const char* LuaTypeName(bridge::LuaType type) {
    switch (type) {
        case bridge::LuaType::None:
        case bridge::LuaType::Nil:
            return "nil";
        case bridge::LuaType::Boolean:
            return "boolean";
        case bridge::LuaType::Number:
            return "number";
        case bridge::LuaType::String:
            return "string";
        case bridge::LuaType::Table:
            return "table";
        case bridge::LuaType::Function:
            return "function";
        case bridge::LuaType::Userdata:
        case bridge::LuaType::LightUserdata:
            return "userdata";
        case bridge::LuaType::Thread:
            return "thread";
        default:
            return "value";
    }
}

}  // namespace

bool ScriptStart::RerunLastEntry() {
    if (!last_) return false;
    // A copy is needed because RunEntry takes views and overwrites last_ first; views into last_
    // would dangle before DoFile reads the name.
    const Entry e = *last_;
    RunEntry(e.file, e.entry, e.setIsTest);
    return true;
}

void ScriptStart::RunEntry(std::string_view file, std::string_view entry, bool setIsTest) {
    // Recorded before the steps that can fail, so an entry that threw can still be rerun.
    last_ = Entry{std::string(file), std::string(entry), setIsTest};
    LuaManager* luaManager = AppFacade::Instance().luaManager();
    if (!luaManager)
        throw std::runtime_error("no Lua manager to start " + std::string(file) + " with");
    luaManager->DestroyLua();
    luaManager->InitStart();
    // Read after the restart, since a pointer taken earlier would belong to the destroyed VM.
    bridge::LuaState* lua = luaManager->lua();
    if (!lua) throw std::runtime_error("the Lua manager started no VM for " + std::string(file));
    // Set before the file runs, so its top-level code can already read the flag.
    if (setIsTest) lua->Set("IsTest", true);
    luaManager->DoFile<void>(file);
    bridge::LuaRef value = lua->Get<bridge::LuaRef>(entry);
    // If Main.lua never sets Main, the message ends "is not a function (a nil value)".
    if (value.Type() != bridge::LuaType::Function) {
        throw std::runtime_error("the global '" + std::string(entry) + "' set by " +
                                 std::string(file) + " is not a function (a " +
                                 LuaTypeName(value.Type()) + " value)");
    }
    value.As<bridge::LuaFunction>().Call();
}

}  // namespace shell
