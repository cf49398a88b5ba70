#include "core/script_value.h"

#include <cmath>
#include <limits>

namespace shell {

ScriptValue::ScriptValue(bridge::LuaRef v) {
    if (v.IsValid()) value_ = std::move(v);
}

std::optional<bool> ScriptValue::AsBool() const {
    if (auto* b = Get<bool>()) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> ScriptValue::AsInt() const {
    if (auto* i = Get<std::int64_t>()) return *i;
    if (auto* d = Get<double>()) {
        if (std::isfinite(*d) && *d >= -9.2e18 && *d <= 9.2e18)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> ScriptValue::AsNumber() const {
    if (auto* d = Get<double>()) return *d;
    if (auto* i = Get<std::int64_t>()) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> ScriptValue::AsString() const {
    if (auto* s = Get<std::string>()) return *s;
    if (auto* b = Get<base::Bytes>()) return base::ToText(*b);
    return std::nullopt;
}

void ScriptValue::Push(lua_State* L) const {
    switch (value_.index()) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, std::get<bool>(value_) ? 1 : 0);
            break;
        case 2:
            lua_pushnumber(L, static_cast<lua_Number>(std::get<std::int64_t>(value_)));
            break;
        case 3:
            lua_pushnumber(L, std::get<double>(value_));
            break;
        case 4: {
            const auto& s = std::get<std::string>(value_);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 5: {
            const auto& b = std::get<base::Bytes>(value_);
            lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
            break;
        }
        case 6:
            std::get<bridge::LuaRef>(value_).Push(L);
            break;
        case 7: {
            const auto& o = std::get<Object>(value_);
            o.push(L, o.data.get());
            break;
        }
        case 8: {
            const auto& list = *std::get<std::shared_ptr<const List>>(value_);
            lua_createtable(L, static_cast<int>(list.size()), 0);
            for (std::size_t i = 0; i < list.size(); ++i) {
                list[i].Push(L);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            break;
        }
    }
}

ScriptValue ScriptValue::FromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return ScriptValue(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, idx);
            if (std::floor(d) == d && std::fabs(d) < 9.007199254740992e15)
                return ScriptValue(static_cast<std::int64_t>(d));
            return ScriptValue(d);
        }
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return ScriptValue(std::string(s, n));
        }
        default:
            return ScriptValue(bridge::LuaRef::FromStack(L, idx));
    }
}

bool operator==(const ScriptValue& a, const ScriptValue& b) {
    if (a.value_.index() != b.value_.index()) return false;
    switch (a.value_.index()) {
        case 0:
            return true;
        case 1:
            return std::get<1>(a.value_) == std::get<1>(b.value_);
        case 2:
            return std::get<2>(a.value_) == std::get<2>(b.value_);
        case 3:
            return std::get<3>(a.value_) == std::get<3>(b.value_);
        case 4:
            return std::get<4>(a.value_) == std::get<4>(b.value_);
        case 5:
            return std::get<5>(a.value_) == std::get<5>(b.value_);
        case 6:
            return std::get<6>(a.value_) == std::get<6>(b.value_);
        case 7:
            return std::get<7>(a.value_).data == std::get<7>(b.value_).data;
        default:
            return *std::get<8>(a.value_) == *std::get<8>(b.value_);
    }
}

}  // namespace shell
