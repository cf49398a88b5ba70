#include "core/lua_proc.h"

#include <utility>

namespace shell {
namespace {

// Shared by the hooks that take no parameters, so a frame's call builds no list on the C++ side.
const ScriptValue& EmptyList() {
    static const ScriptValue empty{ScriptValue::List{}};
    return empty;
}

// Releases the table even when the script's onEnd raised, so a failed procedure never keeps
// its table alive.
struct ReleaseOnExit {
    bridge::LuaTable& table;
    ~ReleaseOnExit() { table.Reset(); }
};

}  // namespace

LuaProc::LuaProc(bridge::LuaTable luaObject) : mLuaObject(std::move(luaObject)) {
    // Read once: the name must stay readable after onEnd has released the table.
    type_ = mLuaObject.Get<std::string>("__cname");
}

void LuaProc::CallLuaFunction(std::string_view funcName, const ProcParams& args) {
    // The list crosses as one value: a fresh table 1..n.
    Call(funcName, ScriptValue(args));
}

void LuaProc::Call(std::string_view funcName, const ScriptValue& list) {
    mLuaObject.CallMethod(funcName, list);
}

void LuaProc::process() {
    Call("process", EmptyList());
}

void LuaProc::fixedUpdate() {
    Call("fixedUpdate", EmptyList());
}

void LuaProc::onBegin(const ProcParams& additionalParams) {
    CallLuaFunction("onBegin", additionalParams);
}

void LuaProc::onEnd() {
    ReleaseOnExit release{mLuaObject};
    Call("onEnd", EmptyList());
}

}  // namespace shell
