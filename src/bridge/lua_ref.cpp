#include "bridge/lua_ref.h"

#include <string_view>

#include "bridge/lua_function.h"
#include "bridge/lua_table.h"
#include "bridge/state_data.h"

namespace bridge {

LuaRef::LuaRef(const LuaRef& o) : life_(o.life_) {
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
    if (IsAlive() && ref_ != LUA_NOREF && ref_ != LUA_REFNIL)
        luaL_unref(life_->L, LUA_REGISTRYINDEX, ref_);
    life_.reset();
    ref_ = LUA_NOREF;
}

LuaRef LuaRef::Take(lua_State* L, int idx) {
    detail::StateData* d = detail::Data(L);
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);  // LUA_REFNIL for nil
    return LuaRef(d->life, ref);
}

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    return Take(L, idx);
}

int LuaRef::Type() const {
    if (!IsAlive() || ref_ == LUA_NOREF) return LUA_TNONE;
    if (ref_ == LUA_REFNIL) return LUA_TNIL;
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

std::string LuaRef::Where() const {
    if (Type() != LUA_TFUNCTION) return {};
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_Debug ar{};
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
    if (!IsAlive() || ref_ == LUA_NOREF || ref_ == LUA_REFNIL || detail::Data(L) != life_->data) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

bool operator==(const LuaRef& a, const LuaRef& b) {
    const bool av = a.IsValid();
    const bool bv = b.IsValid();
    if (!av || !bv) {
        if (av != bv) return false;
        return a.life_ == b.life_ && a.ref_ == b.ref_;
    }
    if (a.life_ != b.life_) return false;
    lua_State* L = a.life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.ref_);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION) return {};
    LuaRef r = Take(L, idx);
    LuaFunction f;
    static_cast<LuaRef&>(f) = std::move(r);
    return f;
}

LuaTable LuaTable::FromStack(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return {};
    LuaRef r = Take(L, idx);
    LuaTable t;
    static_cast<LuaRef&>(t) = std::move(r);
    return t;
}

std::size_t LuaTable::Length() const {
    if (!IsValid()) return 0;
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    std::size_t n = lua_objlen(L, -1);
    lua_pop(L, 1);
    return n;
}

bool LuaTable::HasFunction(std::string_view name) const {
    if (!IsValid()) return false;
    lua_State* L = life_->L;
    StackGuard guard(L);
    PushField(L, name);
    bool is = lua_type(L, -1) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return is;
}

namespace detail {

int GetFieldHelperRef(lua_State* L) {
    return Data(L)->getFieldRef;
}
int SetFieldHelperRef(lua_State* L) {
    return Data(L)->setFieldRef;
}

}  // namespace detail

}  // namespace bridge
