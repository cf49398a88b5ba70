#pragma once
// Every conversion between C++ values and Lua values, in one place. Convert<T> has:
//   Push(L, v)       pushes v (never raises a Lua error; throws std::logic_error for an
//                    object whose class is not bound);
//   Check(L, idx)    the argument at idx, throwing ScriptError "bad argument #n to 'name'
//                    (...)" when it has the wrong type; used inside bound calls only (their
//                    Protect turns it into the Lua error);
//   Is(L, idx)       whether the Lua type fits, for overload resolution;
//   Read(L, idx)     lenient, for C++ reading results and fields: nullopt on a mismatch.
//
// The rules, as the scripts see them:
//   integers (8 to 64 bit)  Lua numbers, truncated toward zero, range-checked; 64-bit values
//                           beyond 2^53 cross as decimal strings, which 64-bit arguments accept
//   float, double           numbers
//   bool                    booleans only (nil is not false)
//   std::string, string_view, const char*   strings
// Arguments coerce as the Lua standard library does (luaL_checknumber, luaL_checkstring): a
// numeric string passes for a number and a number for a string. Overload resolution (Is) goes
// by the Lua type alone, so such a coercion never picks an overload.
//   Bytes (vector<uint8_t>) Lua strings, byte for byte
//   std::vector<T>          fresh tables 1..n (copies both ways); vector<string> is the
//                           string list the scripts build with {"a", "b"}
//   std::map/unordered_map<string, T>   tables keyed by string
//   enums                   integers
//   std::optional<T>        nil for none
//   bound classes           userdata (or FFI cdata for tracked objects); T*, T&, Handle<T>,
//                           shared_ptr<T>, or T by value for copyable value types
//   LuaFunction, LuaTable, LuaRef, std::function<R(A...)>   references to Lua values
//   std::tuple<...>         several results
//   std::variant<...>       its active alternative (std::monostate as nil); read by Lua type:
//                           nil to std::monostate, a boolean to bool, a string to
//                           std::string, a whole number below 2^53 in magnitude to the first
//                           integral alternative and any other number to the first floating
//                           one; anything else to the first alternative that reads it
//   Self                    the value a bound instance member was called on
//   nullptr                 nil
// JSON documents (json_convert.h) and records with named fields (record_convert.h) have
// their own headers. Files that do not see Lua pass values through ErasedConvert<T>
// (erased_convert.h), which is defined here.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <lua.hpp>

#include "base/handle.h"
#include "bridge/bound_function.h"
#include "bridge/erased_convert.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_table.h"
#include "bridge/object_box.h"
#include "bridge/protect.h"

namespace bridge {

using Bytes = std::vector<std::uint8_t>;

// Declared here so that using it without invoke.h fails to compile instead of falling back to
// the bound-object conversion.
template <class R, class... A>
struct Convert<std::function<R(A...)>>;

// ---- references to Lua values ----

template <>
struct Convert<LuaRef> {
    static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
    static LuaRef Check(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
    static std::optional<LuaRef> Read(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    static const char* Name(lua_State*) { return "value"; }
};

template <>
struct Convert<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& f) { f.Push(L); }
    static LuaFunction Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TFUNCTION && t != LUA_TNIL && t != LUA_TNONE)
            detail::ArgError(L, idx, "function");
        return LuaFunction::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static std::optional<LuaFunction> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TFUNCTION && t != LUA_TNIL && t != LUA_TNONE) return std::nullopt;
        return LuaFunction::FromStack(L, idx);
    }
    static const char* Name(lua_State*) { return "function"; }
};

template <>
struct Convert<LuaTable> {
    static void Push(lua_State* L, const LuaTable& t) { t.Push(L); }
    static LuaTable Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TTABLE && t != LUA_TNIL && t != LUA_TNONE) detail::ArgError(L, idx, "table");
        return LuaTable::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TTABLE || t == LUA_TNIL;
    }
    static std::optional<LuaTable> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TTABLE && t != LUA_TNIL && t != LUA_TNONE) return std::nullopt;
        return LuaTable::FromStack(L, idx);
    }
    static const char* Name(lua_State*) { return "table"; }
};

namespace detail {

// The number argument at idx (a numeric string converts), else an argument error. lua_tonumber
// gives 0 for anything that is not a number, so only a zero needs a second look.
inline lua_Number CheckNumber(lua_State* L, int idx) {
    const lua_Number n = lua_tonumber(L, idx);
    if (n == 0 && !lua_isnumber(L, idx)) ArgError(L, idx, "number");
    return n;
}

template <class T>
concept BoundObject = std::is_class_v<T> && requires {
    Convert<T>::kObject;
};

template <class T>
std::optional<T> ReadOr(lua_State* L, int idx) {
    return Convert<T>::Read(L, idx);
}

// Reads a result leniently: the type's empty value on a mismatch.
template <class T>
T ReadResult(lua_State* L, int idx) {
    auto v = Convert<T>::Read(L, idx);
    if (v) return std::move(*v);
    return T{};
}

// A bound object at idx as T*: nil gives nullptr when allowed; a destroyed object raises
// "object was destroyed"; anything else raises a bad-argument error.
template <class T>
T* CheckObject(lua_State* L, int idx, bool nilOk) {
    ObjectBox* b = ToBox(L, idx);
    if (b == nullptr) {
        if (nilOk && lua_isnoneornil(L, idx)) return nullptr;
        ArgError(L, idx, ClassNameOf(L, typeid(T)));
    }
    const bool exact = b->type == &typeid(T) || *b->type == typeid(T);
    if (!b->Alive()) {
        if (exact || Derives(b->cls, typeid(T))) RaiseDestroyed(L);
        ArgError(L, idx, ClassNameOf(L, typeid(T)));
    }
    void* p = exact ? b->ptr : CastBox(b, typeid(T));
    if (p == nullptr) ArgError(L, idx, ClassNameOf(L, typeid(T)));
    return static_cast<T*>(p);
}

// Lenient form: nullptr for anything that is not a live T.
template <class T>
T* ReadObject(lua_State* L, int idx) {
    ObjectBox* b = ToBox(L, idx);
    if (b == nullptr || !b->Alive()) return nullptr;
    return static_cast<T*>(b->type == &typeid(T) ? b->ptr : CastBox(b, typeid(T)));
}

template <class T>
bool IsObject(lua_State* L, int idx) {
    ObjectBox* b = ToBox(L, idx);
    return b != nullptr && Derives(b->cls, typeid(T));
}

template <class T>
void PushPointer(lua_State* L, T* p) {
    using U = std::remove_const_t<T>;
    U* q = const_cast<U*>(p);
    if (q == nullptr) {
        lua_pushnil(L);
    } else if constexpr (kTracked<U>) {
        if (!q->IsAlive()) {
            lua_pushnil(L);
            return;
        }
        PushObject(L, q, typeid(U), static_cast<base::HandleTarget*>(q), nullptr);
    } else if constexpr (requires { q->weak_from_this(); }) {
        auto sp = q->weak_from_this().lock();
        if (!sp) throw std::logic_error("bridge: object is not owned by a shared_ptr");
        PushObject(L, q, typeid(U), nullptr, std::shared_ptr<void>(sp, q));
    } else {
        static_assert(kTracked<U>,
                      "a raw pointer to an untracked object cannot cross into Lua: return a "
                      "value, a shared_ptr, or derive from base::HandleTarget");
    }
}

template <class T>
void PushValue(lua_State* L, T&& v) {
    using U = Bare<T>;
    void* mem = PushValueBox(L, typeid(U), sizeof(U), alignof(U),
                             [](void* p) { static_cast<U*>(p)->~U(); });
    new (mem) U(std::forward<T>(v));
}

std::optional<std::int64_t> ParseInt64(lua_State* L, int idx);
std::optional<std::uint64_t> ParseUint64(lua_State* L, int idx);

}  // namespace detail

// Bound classes by value (the primary template: any class without its own conversion).
template <class T, class Enable>
struct Convert {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kObject = true;

    static void Push(lua_State* L, const T& v) {
        static_assert(!detail::kTracked<T>, "tracked objects cross by pointer or handle");
        detail::PushValue(L, v);
    }
    static void Push(lua_State* L, T&& v) {
        static_assert(!detail::kTracked<T>, "tracked objects cross by pointer or handle");
        detail::PushValue(L, std::move(v));
    }
    static T Check(lua_State* L, int idx) { return *detail::CheckObject<T>(L, idx, false); }
    static bool Is(lua_State* L, int idx) { return detail::IsObject<T>(L, idx); }
    static std::optional<T> Read(lua_State* L, int idx) {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (T* p = detail::ReadObject<T>(L, idx)) return *p;
        }
        return std::nullopt;
    }
    static const char* Name(lua_State* L) { return detail::ClassNameOf(L, typeid(T)); }
};

template <class T>
struct Convert<T*, std::enable_if_t<detail::BoundObject<std::remove_const_t<T>>>> {
    using U = std::remove_const_t<T>;
    static void Push(lua_State* L, T* p) { detail::PushPointer(L, p); }
    static T* Check(lua_State* L, int idx) { return detail::CheckObject<U>(L, idx, true); }
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || detail::IsObject<U>(L, idx);
    }
    static std::optional<T*> Read(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return static_cast<T*>(nullptr);
        if (U* p = detail::ReadObject<U>(L, idx)) return p;
        return std::nullopt;
    }
    static const char* Name(lua_State* L) { return detail::ClassNameOf(L, typeid(U)); }
};

template <class T>
struct Convert<base::Handle<T>> {
    static void Push(lua_State* L, const base::Handle<T>& h) { detail::PushPointer(L, h.Get()); }
    // A destroyed object reads as an empty handle; the C++ side checks it as it would any.
    static base::Handle<T> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        detail::ObjectBox* b = detail::ToBox(L, idx);
        if (b == nullptr || !detail::Derives(b->cls, typeid(T)))
            detail::ArgError(L, idx, detail::ClassNameOf(L, typeid(T)));
        return base::Handle<T>(detail::ReadObject<T>(L, idx));
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || detail::IsObject<T>(L, idx);
    }
    static std::optional<base::Handle<T>> Read(lua_State* L, int idx) {
        return base::Handle<T>(detail::ReadObject<T>(L, idx));
    }
    static const char* Name(lua_State* L) { return detail::ClassNameOf(L, typeid(T)); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
    using U = std::remove_const_t<T>;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        U* q = const_cast<U*>(p.get());
        if constexpr (detail::kTracked<U>) {
            if (!q->IsAlive()) {
                lua_pushnil(L);
                return;
            }
            detail::PushObject(L, q, typeid(U), static_cast<base::HandleTarget*>(q),
                               std::shared_ptr<void>(p, q));
        } else {
            detail::PushObject(L, q, typeid(U), nullptr, std::shared_ptr<void>(p, q));
        }
    }
    static std::shared_ptr<T> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        U* p = detail::CheckObject<U>(L, idx, false);
        detail::ObjectBox* b = detail::ToBox(L, idx);
        if (!b->owner)
            detail::ArgErrorDetail(L, idx, "object is not shared (held by value or by handle)");
        return std::shared_ptr<T>(b->owner, p);
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || detail::IsObject<U>(L, idx);
    }
    static std::optional<std::shared_ptr<T>> Read(lua_State* L, int idx) {
        if (lua_isnil(L, idx)) return std::shared_ptr<T>();
        U* p = detail::ReadObject<U>(L, idx);
        detail::ObjectBox* b = detail::ToBox(L, idx);
        if (p == nullptr || !b->owner) return std::nullopt;
        return std::shared_ptr<T>(b->owner, p);
    }
    static const char* Name(lua_State* L) { return detail::ClassNameOf(L, typeid(U)); }
};

template <>
struct Convert<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) detail::ArgError(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static std::optional<bool> Read(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) return std::nullopt;
        return lua_toboolean(L, idx) != 0;
    }
    static const char* Name(lua_State*) { return "boolean"; }
};

// Integers up to 32 bits (and 64-bit ones through the specialisation below).
template <class T>
struct Convert<
    T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) < 8)>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) {
        const lua_Number n = detail::CheckNumber(L, idx);
        if (!(n > static_cast<lua_Number>(std::numeric_limits<T>::min()) - 1.0 &&
              n < static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0))
            detail::ArgErrorDetail(L, idx, "number out of range");
        return static_cast<T>(n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::optional<T> Read(lua_State* L, int idx) {
        int isnum = 0;
        lua_Number n = lua_tonumberx(L, idx, &isnum);
        if (!isnum) return std::nullopt;
        if (!(n > static_cast<lua_Number>(std::numeric_limits<T>::min()) - 1.0 &&
              n < static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0))
            return std::nullopt;
        return static_cast<T>(n);
    }
    static const char* Name(lua_State*) { return "number"; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && (sizeof(T) == 8)>> {
    static constexpr bool kSigned = std::is_signed_v<T>;
    static void Push(lua_State* L, T v) {
        constexpr T kLimit = T{1} << 53;
        bool exact = false;
        if constexpr (kSigned)
            exact = v <= kLimit && v >= -kLimit;
        else
            exact = v <= kLimit;
        if (exact) {
            lua_pushnumber(L, static_cast<lua_Number>(v));
        } else {
            std::string s = std::to_string(v);
            lua_pushlstring(L, s.data(), s.size());
        }
    }
    static T Check(lua_State* L, int idx) {
        auto v = Read(L, idx);
        if (!v) {
            int t = lua_type(L, idx);
            if (t == LUA_TNUMBER || t == LUA_TSTRING)
                detail::ArgErrorDetail(L, idx, "integer out of range");
            detail::ArgError(L, idx, "number");
        }
        return *v;
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TNUMBER || (t == LUA_TSTRING && Read(L, idx).has_value());
    }
    static std::optional<T> Read(lua_State* L, int idx) {
        if constexpr (kSigned)
            return detail::ParseInt64(L, idx);
        else
            return detail::ParseUint64(L, idx);
    }
    static const char* Name(lua_State*) { return "number"; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) { return static_cast<T>(detail::CheckNumber(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::optional<T> Read(lua_State* L, int idx) {
        int isnum = 0;
        lua_Number n = lua_tonumberx(L, idx, &isnum);
        if (!isnum) return std::nullopt;
        return static_cast<T>(n);
    }
    static const char* Name(lua_State*) { return "number"; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    using I = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { Convert<I>::Push(L, static_cast<I>(v)); }
    static T Check(lua_State* L, int idx) { return static_cast<T>(Convert<I>::Check(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::optional<T> Read(lua_State* L, int idx) {
        auto v = Convert<I>::Read(L, idx);
        if (!v) return std::nullopt;
        return static_cast<T>(*v);
    }
    static const char* Name(lua_State*) { return "number"; }
};

template <>
struct Convert<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    // The view stays valid while the value is on the stack: for the length of a bound call.
    static std::string_view Check(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        if (s == nullptr) detail::ArgError(L, idx, "string");
        return {s, n};
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::optional<std::string_view> Read(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        if (s == nullptr) return std::nullopt;
        return std::string_view(s, n);
    }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Convert<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Check(lua_State* L, int idx) {
        return std::string(Convert<std::string_view>::Check(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::optional<std::string> Read(lua_State* L, int idx) {
        auto v = Convert<std::string_view>::Read(L, idx);
        if (!v) return std::nullopt;
        return std::string(*v);
    }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Convert<const char*> {
    static void Push(lua_State* L, const char* v) {
        if (v == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, v);
    }
    static const char* Check(lua_State* L, int idx) {
        const char* s = lua_tostring(L, idx);
        if (s == nullptr) detail::ArgError(L, idx, "string");
        return s;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::optional<const char*> Read(lua_State* L, int idx) {
        const char* s = lua_tostring(L, idx);
        if (s == nullptr) return std::nullopt;
        return s;
    }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Convert<char*> : Convert<const char*> {};

template <>
struct Convert<Bytes> {
    static void Push(lua_State* L, const Bytes& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static Bytes Check(lua_State* L, int idx) {
        auto s = Convert<std::string_view>::Check(L, idx);
        return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()),
                     reinterpret_cast<const std::uint8_t*>(s.data()) + s.size());
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::optional<Bytes> Read(lua_State* L, int idx) {
        auto s = Convert<std::string_view>::Read(L, idx);
        if (!s) return std::nullopt;
        return Bytes(reinterpret_cast<const std::uint8_t*>(s->data()),
                     reinterpret_cast<const std::uint8_t*>(s->data()) + s->size());
    }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Convert<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::nullptr_t Check(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
    static std::optional<std::nullptr_t> Read(lua_State*, int) { return nullptr; }
    static const char* Name(lua_State*) { return "nil"; }
};

// Returned by a bound instance member, gives the scripts back the very value the member was
// called on (its argument 1), so builder calls chain: cmd:AddParam("a", 1):AddParam("b", 2).
struct Self {};

template <>
struct Convert<Self> {
    static void Push(lua_State* L, Self) { lua_pushvalue(L, 1); }
    static const char* Name(lua_State*) { return "self"; }
};

template <class T>
struct Convert<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Convert<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::Check(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || Convert<T>::Is(L, idx);
    }
    static std::optional<std::optional<T>> Read(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::optional<T>();
        auto v = Convert<T>::Read(L, idx);
        if (!v) return std::optional<T>();
        return std::optional<T>(std::move(*v));
    }
    static const char* Name(lua_State* L) { return Convert<T>::Name(L); }
};

template <class T>
struct Convert<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            Convert<T>::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
    static std::vector<T> Check(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) detail::ArgError(L, idx, "table");
        std::vector<T> out;
        if (!Fill(L, idx, out)) {
            std::string d = std::string("list of ") + Convert<T>::Name(L) + " expected, item " +
                            std::to_string(out.size() + 1) + " is " + detail::TypeNameAt(L, -1);
            lua_pop(L, 1);
            detail::ArgErrorDetail(L, idx, d.c_str());
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::optional<std::vector<T>> Read(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return std::nullopt;
        std::vector<T> out;
        if (!Fill(L, idx, out)) {
            lua_pop(L, 1);
            return std::nullopt;
        }
        return out;
    }
    static const char* Name(lua_State*) { return "table"; }

  private:
    // On failure leaves the offending item on the stack.
    static bool Fill(lua_State* L, int idx, std::vector<T>& out) {
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            auto v = Convert<T>::Read(L, -1);
            if (!v) return false;
            out.push_back(std::move(*v));
            lua_pop(L, 1);
        }
        return true;
    }
};

template <class M>
struct ConvertStringMap {
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            lua_pushlstring(L, k.data(), k.size());
            Convert<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static M Check(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) detail::ArgError(L, idx, "table");
        auto v = Read(L, idx);
        if (!v) detail::ArgErrorDetail(L, idx, "table of string keys and matching values expected");
        return std::move(*v);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::optional<M> Read(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return std::nullopt;
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        M out;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            auto v = Convert<V>::Read(L, -1);
            if (lua_type(L, -2) != LUA_TSTRING || !v) {
                lua_pop(L, 2);
                return std::nullopt;
            }
            std::size_t n = 0;
            const char* k = lua_tolstring(L, -2, &n);
            out.emplace(std::string(k, n), std::move(*v));
            lua_pop(L, 1);
        }
        return out;
    }
    static const char* Name(lua_State*) { return "table"; }
};

template <class V>
struct Convert<std::map<std::string, V>> : ConvertStringMap<std::map<std::string, V>> {};
template <class V>
struct Convert<std::unordered_map<std::string, V>>
    : ConvertStringMap<std::unordered_map<std::string, V>> {};

namespace detail {

// The index of the first of T... that satisfies P, or -1.
template <template <class> class P, class... T>
constexpr int FirstWhere() {
    int i = 0;
    int found = -1;
    ((found < 0 && P<T>::value ? found = i : 0, ++i), ...);
    return found;
}

template <class T>
using IsMonostate = std::is_same<T, std::monostate>;
template <class T>
using IsBool = std::is_same<T, bool>;
template <class T>
using IsWholeNumber = std::bool_constant<std::is_integral_v<T> && !std::is_same_v<T, bool>>;
template <class T>
using IsString = std::is_same<T, std::string>;

}  // namespace detail

template <class... T>
struct Convert<std::variant<T...>> {
    using V = std::variant<T...>;

    static void Push(lua_State* L, const V& v) {
        std::visit(
            [L](const auto& x) {
                using X = detail::Bare<decltype(x)>;
                if constexpr (std::is_same_v<X, std::monostate>)
                    lua_pushnil(L);
                else
                    Convert<X>::Push(L, x);
            },
            v);
    }
    static std::optional<V> Read(lua_State* L, int idx) {
        std::optional<V> v;
        switch (lua_type(L, idx)) {
            case LUA_TNONE:
            case LUA_TNIL:
                v = ReadAlternative<detail::FirstWhere<detail::IsMonostate, T...>()>(L, idx);
                break;
            case LUA_TBOOLEAN:
                v = ReadAlternative<detail::FirstWhere<detail::IsBool, T...>()>(L, idx);
                break;
            case LUA_TNUMBER: {
                const lua_Number n = lua_tonumber(L, idx);
                if (std::isfinite(n) && std::trunc(n) == n && std::fabs(n) < 9007199254740992.0)
                    v = ReadAlternative<detail::FirstWhere<detail::IsWholeNumber, T...>()>(L, idx);
                if (!v)
                    v = ReadAlternative<detail::FirstWhere<std::is_floating_point, T...>()>(L, idx);
                break;
            }
            case LUA_TSTRING:
                v = ReadAlternative<detail::FirstWhere<detail::IsString, T...>()>(L, idx);
                break;
            default:
                break;
        }
        if (!v) v = ReadFirst(L, idx, std::index_sequence_for<T...>{});
        return v;
    }
    static V Check(lua_State* L, int idx) {
        auto v = Read(L, idx);
        if (!v) detail::ArgError(L, idx, "value");
        return std::move(*v);
    }
    static bool Is(lua_State* L, int idx) { return Read(L, idx).has_value(); }
    static const char* Name(lua_State*) { return "value"; }

  private:
    template <int I>
    static std::optional<V> ReadAlternative(lua_State* L, int idx) {
        if constexpr (I < 0) {
            return std::nullopt;
        } else {
            using A = std::variant_alternative_t<static_cast<std::size_t>(I), V>;
            if constexpr (std::is_same_v<A, std::monostate>) {
                if (lua_isnoneornil(L, idx)) return V(std::in_place_index<I>);
                return std::nullopt;
            } else {
                auto a = Convert<A>::Read(L, idx);
                if (!a) return std::nullopt;
                return V(std::in_place_index<I>, std::move(*a));
            }
        }
    }
    template <std::size_t... I>
    static std::optional<V> ReadFirst(lua_State* L, int idx, std::index_sequence<I...>) {
        std::optional<V> v;
        ((v ? void() : void(v = ReadAlternative<static_cast<int>(I)>(L, idx))), ...);
        return v;
    }
};

template <class... T>
struct Convert<std::tuple<T...>> {
    static constexpr int kCount = sizeof...(T);
    static void Push(lua_State* L, const std::tuple<T...>& t) {
        std::apply([L](const auto&... v) { (Convert<detail::Bare<decltype(v)>>::Push(L, v), ...); },
                   t);
    }
    // Reads kCount consecutive values starting at idx.
    static std::optional<std::tuple<T...>> Read(lua_State* L, int idx) {
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        return ReadAt(L, idx, std::index_sequence_for<T...>{});
    }

  private:
    template <std::size_t... I>
    static std::tuple<T...> ReadAt(lua_State* L, int idx, std::index_sequence<I...>) {
        return std::tuple<T...>{detail::ReadResult<T>(L, idx + static_cast<int>(I))...};
    }
};

// Pushes a C++ argument for a call into Lua: tracked objects passed by reference go as handles.
template <class A>
void PushArg(lua_State* L, A&& a) {
    using B = detail::Bare<A>;
    if constexpr (std::is_array_v<std::remove_reference_t<A>>) {
        Convert<const char*>::Push(L, a);
    } else if constexpr (detail::BoundObject<B> && detail::kTracked<B>) {
        Convert<B*>::Push(L, &a);
    } else {
        Convert<B>::Push(L, std::forward<A>(a));
    }
}

template <class T>
constexpr int ResultCount() {
    if constexpr (std::is_void_v<T>)
        return 0;
    else if constexpr (requires { Convert<T>::kCount; })
        return Convert<T>::kCount;
    else
        return 1;
}

// Pushes a bound function's return value; returns how many values were pushed.
template <class R>
int PushResult(lua_State* L, R&& r) {
    using B = detail::Bare<R>;
    if constexpr (std::is_lvalue_reference_v<R> && detail::BoundObject<B> &&
                  (detail::kTracked<B> || requires(B * q) { q->weak_from_this(); })) {
        Convert<B*>::Push(L, &r);
        return 1;
    } else {
        Convert<B>::Push(L, std::forward<R>(r));
        return ResultCount<B>();
    }
}

// ---- the erased form, for files that do not see Lua (erased_convert.h) ----

template <class T>
void ErasedConvert<T>::Push(lua_State* L, const void* value) {
    Convert<T>::Push(L, *static_cast<const T*>(value));
}

template <class T>
void ErasedConvert<T>::Read(lua_State* L, int idx, void* out) {
    *static_cast<T*>(out) = detail::ReadResult<T>(L, idx);
}

}  // namespace bridge
