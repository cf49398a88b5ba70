/*
 * Ties the lifetime of a Lua value to a C++ object by parking the value in the registry and
 * keeping its slot number beside a shared record of the VM. Taking or copying claims a new slot,
 * moving hands the slot over, and Reset, which the destructor and move assignment also use, gives
 * it back. The methods that need the value fetch it onto a stack first, after checking that the
 * record still says alive.
 */
#include "bridge/lua_ref.h"

#include <string_view>

#include <lua.hpp>

#include "bridge/call_support.h"
#include "bridge/convert.h"
#include "bridge/lua_function.h"
#include "bridge/lua_table.h"
#include "bridge/vm_context.h"

namespace bridge {

LuaRef::LuaRef(const LuaRef& o) : life_(o.life_) {
    // A copy claims its own slot for the same value. Sharing the number would make two owners
    // release one slot, and the second release could free a slot already given to another value.
    if (o.IsAlive() && o.ref_ != LUA_NOREF && o.ref_ != LUA_REFNIL) {
        lua_State* L = life_->L;
        lua_rawgeti(L, LUA_REGISTRYINDEX, o.ref_);
        ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        ref_ = o.ref_ == LUA_REFNIL ? LUA_REFNIL : LUA_NOREF;
    }
}

LuaRef& LuaRef::operator=(const LuaRef& o) {
    if (this != &o) {
        LuaRef copy(o);
        *this = std::move(copy);
    }
    return *this;
}

LuaRef::LuaRef(LuaRef&& o) noexcept : life_(std::move(o.life_)), ref_(o.ref_) {
    o.ref_ = LUA_NOREF;
}

LuaRef& LuaRef::operator=(LuaRef&& o) noexcept {
    if (this != &o) {
        Reset();
        life_ = std::move(o.life_);
        ref_ = o.ref_;
        o.ref_ = LUA_NOREF;
    }
    return *this;
}

LuaRef::~LuaRef() {
    Reset();
}

void LuaRef::Reset() {
    // The alive test must come first: once the VM is closed, the state pointer kept in the shared
    // record no longer points to anything usable.
    if (IsAlive() && ref_ != LUA_NOREF && ref_ != LUA_REFNIL)
        luaL_unref(life_->L, LUA_REGISTRYINDEX, ref_);
    life_.reset();
    ref_ = LUA_NOREF;
}

LuaRef LuaRef::Take(lua_State* L, int idx) {
    detail::VmContext* d = detail::ContextOf(L);
    // luaL_ref pops what it stores, so a duplicate is pushed and the caller's value stays at idx.
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // LUA_REFNIL for nil
    return LuaRef(d->life, ref);
}

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    return Take(L, idx);
}

static_assert(detail::kNoRef == LUA_NOREF && detail::kNilRef == LUA_REFNIL);
static_assert(static_cast<int>(LuaType::None) == LUA_TNONE &&
              static_cast<int>(LuaType::Nil) == LUA_TNIL &&
              static_cast<int>(LuaType::Boolean) == LUA_TBOOLEAN &&
              static_cast<int>(LuaType::LightUserdata) == LUA_TLIGHTUSERDATA &&
              static_cast<int>(LuaType::Number) == LUA_TNUMBER &&
              static_cast<int>(LuaType::String) == LUA_TSTRING &&
              static_cast<int>(LuaType::Table) == LUA_TTABLE &&
              static_cast<int>(LuaType::Function) == LUA_TFUNCTION &&
              static_cast<int>(LuaType::Userdata) == LUA_TUSERDATA &&
              static_cast<int>(LuaType::Thread) == LUA_TTHREAD);

LuaType LuaRef::Type() const {
    if (!IsAlive() || ref_ == LUA_NOREF) return LuaType::None;
    if (ref_ == LUA_REFNIL) return LuaType::Nil;
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return static_cast<LuaType>(t);
}

std::string LuaRef::ToString() const {
    if (!IsAlive()) return "nil";
    const detail::ErasedArgs<const LuaRef&> self(*this);
    detail::ErasedResults<std::string> text;
    detail::CallOnCaller(
        *life_, [](lua_State* L, const void*) { lua_getglobal(L, "tostring"); }, nullptr,
        self.Data(), 1, text.Data(), 1);
    return text.Take();
}

void LuaRef::ReadInto(const detail::ErasedResult& result) const {
    lua_State* L = State();
    if (L == nullptr) return;
    Push(L);
    detail::ReadErased(L, -1, result);
    lua_pop(L, 1);
}

std::string LuaRef::Where() const {
    if (Type() != LuaType::Function) return {};
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_Debug ar{};
    // The '>' option makes lua_getinfo pop the function, so neither return path below needs a
    // lua_pop.
    if (!lua_getinfo(L, ">S", &ar)) return {};
    if (ar.what && std::string_view(ar.what) == "C") return "[C]";
    std::string source = ar.source ? ar.source : "?";
    // "@file" names a file, "=name" a name; anything else is the chunk's own text.
    if (!source.empty() && (source[0] == '@' || source[0] == '='))
        source.erase(0, 1);
    else
        source = ar.short_src;
    return source + ":" + std::to_string(ar.linedefined);
}

bool LuaRef::Push(lua_State* L) const {
    // Slot numbers mean something only in the registry they came from; in another VM the same
    // number could name an unrelated value.
    if (!IsAlive() || ref_ == LUA_NOREF || ref_ == LUA_REFNIL ||
        detail::ContextOf(L) != life_->context) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

bool operator==(const LuaRef& a, const LuaRef& b) {
    const bool av = a.IsValid();
    const bool bv = b.IsValid();
    // With one side valid the answer is false; with neither, the record and the slot number are
    // compared without touching the VM.
    if (!av || !bv) {
        if (av != bv) return false;
        return a.life_ == b.life_ && a.ref_ == b.ref_;
    }
    if (a.life_ != b.life_) return false;
    lua_State* L = a.life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.ref_);
    // Raw comparison runs no __eq metamethod, so no script code can raise an error here.
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

}  // namespace bridge
