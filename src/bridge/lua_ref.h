#pragma once
// A reference held by C++ to any Lua value (a registry reference), released when the C++ side
// drops it. Once its VM is disposed the reference is inert: it pushes nil, reads as empty and
// its destructor does nothing, so it can outlive the VM safely. It never reaches a later VM.

#include <memory>
#include <optional>
#include <string>

#include "bridge/erased_convert.h"
#include "bridge/vm_life.h"

namespace bridge {

namespace detail {
// The registry's reference numbers for "no reference" and nil (LUA_NOREF, LUA_REFNIL).
inline constexpr int kNoRef = -2;
inline constexpr int kNilRef = -1;
}  // namespace detail

// The type of a Lua value, numbered as lua_type numbers it (LuaJIT's FFI cdata included).
enum class LuaType : int {
    None = -1,
    Nil = 0,
    Boolean = 1,
    LightUserdata = 2,
    Number = 3,
    String = 4,
    Table = 5,
    Function = 6,
    Userdata = 7,
    Thread = 8,
    Cdata = 10,
};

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
    bool IsValid() const { return IsAlive() && ref_ != detail::kNilRef && ref_ != detail::kNoRef; }
    explicit operator bool() const { return IsValid(); }
    // The VM the reference was taken in still exists.
    bool IsAlive() const { return life_ && life_->alive; }
    // None when inert.
    LuaType Type() const;
    // tostring(value), through the scripts' global tostring (so __tostring runs); a script
    // error comes out as LuaError. "nil" when inert.
    std::string ToString() const;
    // Where a referenced Lua function is defined, "Main.lua:12"; "[C]" for a C function; empty
    // for anything else or when inert. For reports of who holds what.
    std::string Where() const;
    // Pushes the value onto L, or nil when inert or when L belongs to another VM. Returns
    // whether the value itself was pushed.
    bool Push(lua_State* L) const;
    void Reset();
    // The VM's main thread, or nullptr when inert.
    lua_State* State() const { return IsAlive() ? life_->L : nullptr; }

    // Lenient conversion (see convert.h): the type's empty value on a mismatch or when inert.
    template <class T>
    T As() const;

    // Same Lua value (raw equality) in the same live VM; two inert references are equal when
    // they were taken from the same slot.
    friend bool operator==(const LuaRef& a, const LuaRef& b);

  protected:
    LuaRef(std::shared_ptr<detail::VmLife> life, int ref) : life_(std::move(life)), ref_(ref) {}
    static LuaRef Take(lua_State* L, int idx);  // refs the value at idx (nil included)
    int RawRef() const { return ref_; }
    // Reads the value into a result; leaves it as it is when inert.
    void ReadInto(const detail::ErasedResult& result) const;

    std::shared_ptr<detail::VmLife> life_;
    int ref_ = detail::kNoRef;
};

template <class T>
T LuaRef::As() const {
    detail::ErasedResults<T> out;
    ReadInto(out.Data()[0]);
    return out.Take();
}

}  // namespace bridge
