#pragma once
// Settings of the Lua bridge as the scripts' tools expect them. The shell itself reads none of
// them; they are here so the scripts (and a debugger set-up) find the same folders.

#include <string>

namespace shell {

class LuaConst {
  public:
    // "<application data path>/Brakmor/Lua".
    static std::string luaDir();
    static std::string osDir() { return "Android"; }
    // "<persistent data>/Android/Lua".
    static std::string luaResDir();
    // luaResDir + "/mobdebug/".
    static std::string zbsDir();
    static constexpr bool openLuaSocket = true;
    static constexpr bool openLuaDebugger = false;
};

}  // namespace shell
