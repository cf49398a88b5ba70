#pragma once
// Every entry point into a VM leaves the value stack as it found it. In debug builds the guard
// asserts that on a normal exit; in release builds it simply restores the height, and on an
// exception it restores it in both.

#include <cassert>
#include <exception>

#include <lua.hpp>

namespace bridge {

class StackGuard {
  public:
#ifdef NDEBUG
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() {
        lua_settop(L_, top_);
    }
#else
    explicit StackGuard(lua_State* L)
        : L_(L), top_(lua_gettop(L)), exceptions_(std::uncaught_exceptions()) {}
    ~StackGuard() {
        if (std::uncaught_exceptions() > exceptions_) {
            lua_settop(L_, top_);
            return;
        }
        assert(lua_gettop(L_) == top_ && "bridge entry point left the Lua stack unbalanced");
    }
#endif
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

    int Top() const {
        return top_;
    }

  private:
    lua_State* L_;
    int top_;
#ifndef NDEBUG
    int exceptions_;
#endif
};

}  // namespace bridge
