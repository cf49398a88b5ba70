#pragma once
// Forwards application focus changes to one stored Lua function (called with the focus flag).

#include "bridge/lua_function.h"
#include "core/base.h"
#include "engine/class_description.h"

namespace shell {

class ListBehaviour : public Base {
  public:
    // Stores the function, replacing any earlier one.
    void AddCallBackFunc(const bridge::LuaFunction& func) { luafunc = func; }

    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override { luafunc.Reset(); }

    bridge::LuaFunction luafunc;

    template <class D>
    static void Describe(D& d) {
        d.Name("ListBehaviour").Base(engine::kClass<Base>);
        d.Field("luafunc", &ListBehaviour::luafunc, engine::kScriptOnly);
    }
};

}  // namespace shell
