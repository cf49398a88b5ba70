#pragma once
// A procedure defined by the scripts: a Lua table whose "__cname" is its name and whose
// optional functions "onBegin", "process", "fixedUpdate" and "onEnd" are its hooks, each
// called with the table and a parameter list.

#include <string>
#include <string_view>

#include "bridge/lua_table.h"
#include "core/proc.h"

namespace shell {

class LuaProc : public Proc {
  public:
    explicit LuaProc(bridge::LuaTable luaObject);

    std::string type() const override { return type_; }
    void process() override;
    void fixedUpdate() override;
    void onBegin(const ProcParams& additionalParams) override;
    // Calls "onEnd", then lets go of the table.
    void onEnd() override;

    // Calls the table's field `funcName` with the table and `args` when it is a function;
    // otherwise nothing happens.
    void CallLuaFunction(std::string_view funcName, const ProcParams& args);

    // The script's table (empty after onEnd).
    const bridge::LuaTable& LuaObject() const { return mLuaObject; }

  private:
    void Call(std::string_view funcName, const ScriptValue& list);

    bridge::LuaTable mLuaObject;
    std::string type_;
};

}  // namespace shell
