#pragma once
// A Lua table held by C++: script procedure objects, view instances, parameter tables. Get and
// Set honour metatables (so inherited fields are found) inside a protected call; the Raw forms
// do not. Inert once the VM is disposed: reads give empty values, writes and calls do nothing.

#include <cstddef>
#include <string_view>
#include <utility>

#include "bridge/erased_convert.h"
#include "bridge/lua_ref.h"

namespace bridge {

class LuaTable : public LuaRef {
  public:
    LuaTable() = default;

    // The table at idx; anything else gives an empty reference.
    static LuaTable FromStack(lua_State* L, int idx);

    template <class V = LuaRef, class K>
    V Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, V&& value) const;
    template <class V = LuaRef, class K>
    V RawGet(const K& key) const;
    template <class K, class V>
    void RawSet(const K& key, V&& value) const;

    // The raw length (#t without __len).
    std::size_t Length() const;

    // Whether t[name] (metatables honoured) is a function.
    bool HasFunction(std::string_view name) const;
    // Calls t[name](t, args...) when t[name] is a function; otherwise does nothing and returns
    // R's empty value. Script errors come out as LuaError.
    template <class R = void, class... A>
    R CallMethod(std::string_view name, A&&... args) const;

    // Calls f(key, value) for every pair (raw iteration, order unspecified).
    template <class F>
    void ForEach(F&& f) const;

  private:
    using LuaRef::LuaRef;
    using PairVisitor = void (*)(void* context, const LuaRef& key, const LuaRef& value);

    void GetErased(const detail::ErasedArg& key, const detail::ErasedResult& value, bool raw) const;
    void SetErased(const detail::ErasedArg& key, const detail::ErasedArg& value, bool raw) const;
    void CallMethodErased(std::string_view name, const detail::ErasedArg* args, int nargs,
                          const detail::ErasedResult* results, int nresults) const;
    void ForEachErased(PairVisitor visit, void* context) const;
};

template <class V, class K>
V LuaTable::Get(const K& key) const {
    if (!IsValid()) return V{};
    const detail::ErasedArgs<const K&> k(key);
    detail::ErasedResults<V> out;
    GetErased(k.Data()[0], out.Data()[0], false);
    return out.Take();
}

template <class K, class V>
void LuaTable::Set(const K& key, V&& value) const {
    if (!IsValid()) return;
    const detail::ErasedArgs<const K&, V> in(key, value);
    SetErased(in.Data()[0], in.Data()[1], false);
}

template <class V, class K>
V LuaTable::RawGet(const K& key) const {
    if (!IsValid()) return V{};
    const detail::ErasedArgs<const K&> k(key);
    detail::ErasedResults<V> out;
    GetErased(k.Data()[0], out.Data()[0], true);
    return out.Take();
}

template <class K, class V>
void LuaTable::RawSet(const K& key, V&& value) const {
    if (!IsValid()) return;
    const detail::ErasedArgs<const K&, V> in(key, value);
    SetErased(in.Data()[0], in.Data()[1], true);
}

template <class R, class... A>
R LuaTable::CallMethod(std::string_view name, A&&... args) const {
    if (!IsValid()) return detail::EmptyResult<R>();
    const detail::ErasedArgs<A...> in(args...);
    if constexpr (std::is_void_v<R>) {
        CallMethodErased(name, in.Data(), in.Count(), nullptr, 0);
    } else {
        detail::ErasedResults<R> out;
        CallMethodErased(name, in.Data(), in.Count(), out.Data(), out.Count());
        return out.Take();
    }
}

template <class F>
void LuaTable::ForEach(F&& f) const {
    ForEachErased(
        [](void* context, const LuaRef& k, const LuaRef& v) {
            (*static_cast<std::remove_reference_t<F>*>(context))(k, v);
        },
        const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace bridge
