#pragma once
// A reference held by C++ to any Lua value (a registry reference), released when the C++ side
// drops it. Once its VM is disposed the reference is inert: it pushes nil, reads as empty and
// its destructor does nothing, so it can outlive the VM safely. It never reaches a later VM.

#include <memory>
#include <optional>
#include <string>

#include <lua.hpp>

#include "bridge/stack.h"
#include "bridge/vm_life.h"

namespace bridge {

class LuaRef {
  public:
    LuaRef() = default;
    LuaRef(const LuaRef& o);
    LuaRef& operator=(const LuaRef& o);
    LuaRef(LuaRef&& o) noexcept;
    LuaRef& operator=(LuaRef&& o) noexcept;
    ~LuaRef();

    // A reference to the value at idx of a thread of a bridge VM; nil gives an empty reference.
    static LuaRef FromStack(lua_State* L, int idx);

    // The VM is alive and the value is not nil.
    bool IsValid() const { return IsAlive() && ref_ != LUA_REFNIL && ref_ != LUA_NOREF; }
    explicit operator bool() const { return IsValid(); }
    // The VM the reference was taken in still exists.
    bool IsAlive() const { return life_ && life_->alive; }
    // LUA_TNONE when inert.
    int Type() const;
    // Where a referenced Lua function is defined, "Main.lua:12"; "[C]" for a C function; empty
    // for anything else or when inert. For reports of who holds what.
    std::string Where() const;
    // Pushes the value onto L, or nil when inert or when L belongs to another VM. Returns
    // whether the value itself was pushed.
    bool Push(lua_State* L) const;
    void Reset();
    // The VM's main thread, or nullptr when inert.
    lua_State* State() const { return IsAlive() ? life_->L : nullptr; }

    // Lenient conversion (see stack.h): the type's empty value on a mismatch or when inert.
    template <class T>
    T As() const;

    // Same Lua value (raw equality) in the same live VM; two inert references are equal when
    // they were taken from the same slot.
    friend bool operator==(const LuaRef& a, const LuaRef& b);

  protected:
    LuaRef(std::shared_ptr<detail::VmLife> life, int ref) : life_(std::move(life)), ref_(ref) {}
    static LuaRef Take(lua_State* L, int idx);  // refs the value at idx (nil included)
    int RawRef() const { return ref_; }

    std::shared_ptr<detail::VmLife> life_;
    int ref_ = LUA_NOREF;
};

template <class T>
T LuaRef::As() const {
    lua_State* L = State();
    if (L == nullptr) return T{};
    Push(L);
    T v = detail::ReadResult<T>(L, -1);
    lua_pop(L, 1);
    return v;
}

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
    static LuaRef Check(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
    static std::optional<LuaRef> Read(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    static const char* Name(lua_State*) { return "value"; }
};

}  // namespace bridge
