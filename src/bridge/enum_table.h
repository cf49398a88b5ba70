#pragma once
// A global table of named integers for a C++ enum, at a dotted global path.

#include <string_view>

#include <lua.hpp>

#include "bridge/convert.h"
#include "bridge/global_path.h"
#include "bridge/lua_state.h"
#include "bridge/stack_guard.h"

namespace bridge {

// bridge::EnumTable<LoadSource>(lua, "LoadSource")
//     .Value("Auto", LoadSource::Auto).Value("Package", LoadSource::Package);
template <class E>
class EnumTable {
  public:
    EnumTable(LuaState& lua, std::string_view name) : L_(lua.Raw()) {
        StackGuard g(L_);
        detail::PushPath(L_, name, detail::PathAccess::RawCreate);
        ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~EnumTable() {
        if (ref_ != LUA_NOREF) luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
    }
    EnumTable(const EnumTable&) = delete;
    EnumTable& operator=(const EnumTable&) = delete;

    EnumTable& Value(const char* name, E v) {
        StackGuard g(L_);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        Convert<E>::Push(L_, v);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        return *this;
    }

  private:
    lua_State* L_;
    int ref_ = LUA_NOREF;
};

}  // namespace bridge
