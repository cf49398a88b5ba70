#pragma once
// A C++ record that crosses as a table of named fields, each field through its own conversion:
//
//   template <>
//   struct bridge::Convert<Msg>
//       : bridge::RecordConvert<"message table {e = number, param = {...}}", Msg,
//                               bridge::Required<"e", &Msg::e>, bridge::Optional<"param",
//                               &Msg::param>> {};
//
// Push makes a fresh table holding every field. Read takes a table whose required fields all
// read (fields looked up with metatables honoured); an optional field that is missing or does
// not read keeps its default. Check names the expected table in its error.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

#include "bridge/convert.h"

namespace bridge {

// A string literal as a template argument.
template <std::size_t N>
struct FixedText {
    char text[N];
    constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }
};

namespace detail {

template <class M>
struct MemberOf;
template <class T, class V>
struct MemberOf<V T::*> {
    using Record = T;
    using Value = V;
};

template <FixedText Name, auto Member, bool Required>
struct RecordField {
    using Value = typename MemberOf<decltype(Member)>::Value;

    template <class T>
    static void Push(lua_State* L, const T& record) {
        Convert<Value>::Push(L, record.*Member);
        lua_setfield(L, -2, Name.text);
    }
    // Reads the field of the table at idx (absolute) into the record; false when a required
    // field does not read.
    template <class T>
    static bool Read(lua_State* L, int idx, T& record) {
        lua_getfield(L, idx, Name.text);
        auto v = Convert<Value>::Read(L, -1);
        lua_pop(L, 1);
        if (v) {
            record.*Member = std::move(*v);
            return true;
        }
        return !Required;
    }
};

}  // namespace detail

template <FixedText Name, auto Member>
using Required = detail::RecordField<Name, Member, true>;
template <FixedText Name, auto Member>
using Optional = detail::RecordField<Name, Member, false>;

template <FixedText Expected, class T, class... Fields>
struct RecordConvert {
    static void Push(lua_State* L, const T& record) {
        lua_createtable(L, 0, static_cast<int>(sizeof...(Fields)));
        (Fields::Push(L, record), ...);
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
    static std::optional<T> Read(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) return std::nullopt;
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        T record{};
        if (!(Fields::Read(L, idx, record) && ...)) return std::nullopt;
        return record;
    }
    static T Check(lua_State* L, int idx) {
        auto record = Read(L, idx);
        if (!record)
            detail::ArgErrorDetail(L, idx, (std::string(Expected.text) + " expected").c_str());
        return std::move(*record);
    }
    static const char* Name(lua_State*) { return Expected.text; }
};

}  // namespace bridge
