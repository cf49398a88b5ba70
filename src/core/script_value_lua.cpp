/*
 * Carries ScriptValue across the Lua stack in both directions. Push visits the held alternative
 * and lets overload resolution pick the matching PushPart; FromStack reads into a narrower variant
 * and rebuilds a ScriptValue from it.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "bridge/convert.h"
#include "bridge/lua_ref.h"
#include "core/script_value.h"

namespace shell {

namespace {

void PushPart(lua_State* L, std::monostate) {
    bridge::Convert<std::nullptr_t>::Push(L, nullptr);
}
// Integers cross as plain numbers, whatever their size.
void PushPart(lua_State* L, std::int64_t v) {
    // A double is exact only up to 2^53, so 9007199254740993 arrives as 9007199254740992.
    bridge::Convert<double>::Push(L, static_cast<double>(v));
}
void PushPart(lua_State* L, const ScriptValue::Object& o) {
    o.push(L, o.data.get());
}
void PushPart(lua_State* L, const std::shared_ptr<const ScriptValue::List>& list) {
    bridge::Convert<ScriptValue::List>::Push(L, *list);
}
// Takes the kinds without an overload of their own: booleans, reals, texts, bytes and Lua
// references.
template <class T>
void PushPart(lua_State* L, const T& v) {
    bridge::Convert<T>::Push(L, v);
}

}  // namespace

void ScriptValue::Push(lua_State* L) const {
    std::visit([L](const auto& v) { PushPart(L, v); }, value_);
}

ScriptValue ScriptValue::FromStack(lua_State* L, int idx) {
    using Plain =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, bridge::LuaRef>;
    auto plain = bridge::Convert<Plain>::Read(L, idx);
    // A stack value that cannot be read as one of the plain kinds becomes none.
    if (!plain) return {};
    return std::visit(
        [](auto&& v) -> ScriptValue {
            // ScriptValue has no constructor from monostate, so this case needs its own branch to
            // compile.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                return {};
            else
                return ScriptValue(std::move(v));
        },
        std::move(*plain));
}

}  // namespace shell

// Event parameters and job results cross from files that do not see Lua.
template struct bridge::ErasedConvert<shell::ScriptValue>;
