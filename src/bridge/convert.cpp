/*
 * Reads 64-bit integers from Lua numbers or decimal strings, and instantiates the erased
 * conversions for common types. Both parsers share Parse64, which reports a mismatch as nullopt
 * and leaves the error to its caller.
 */
#include "bridge/convert.h"

#include <charconv>
#include <cmath>

namespace bridge::detail {

namespace {

template <class T>
std::optional<T> Parse64(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) {
        lua_Number n = lua_tonumber(L, idx);
        // 2^63 (and 2^64) are exactly representable; the valid range stops just below them.
        constexpr double kMax =
            std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
        constexpr double kMin = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
        // Written as a negation so that NaN fails too. The check precedes truncation, so -0.5 is
        // refused for an unsigned type.
        if (!(n >= kMin && n < kMax)) return std::nullopt;
        return static_cast<T>(std::trunc(n));
    }
    if (t == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        T v{};
        // Strings skip lua_tonumber, since a double would round digits beyond 2^53. The whole
        // string must be consumed: "12x", "1.5" and "+1" all fail, as does "-1" for an unsigned
        // type.
        auto [end, ec] = std::from_chars(s, s + len, v);
        if (ec != std::errc() || end != s + len || len == 0) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ParseInt64(lua_State* L, int idx) {
    return Parse64<std::int64_t>(L, idx);
}
std::optional<std::uint64_t> ParseUint64(lua_State* L, int idx) {
    return Parse64<std::uint64_t>(L, idx);
}

}  // namespace bridge::detail

namespace bridge {

// The erased conversions files that do not see Lua use most: numbers, strings, bytes, nil and
// references to Lua values (see erased_convert.h).
template struct ErasedConvert<bool>;
template struct ErasedConvert<char>;
template struct ErasedConvert<signed char>;
template struct ErasedConvert<unsigned char>;
template struct ErasedConvert<short>;
template struct ErasedConvert<unsigned short>;
template struct ErasedConvert<int>;
template struct ErasedConvert<unsigned>;
// long and long long are distinct types even at equal size, so both are needed to cover
// std::int64_t on every platform.
template struct ErasedConvert<long>;
template struct ErasedConvert<unsigned long>;
template struct ErasedConvert<long long>;
template struct ErasedConvert<unsigned long long>;
template struct ErasedConvert<float>;
template struct ErasedConvert<double>;
template struct ErasedConvert<std::string>;
template struct ErasedConvert<std::string_view>;
template struct ErasedConvert<const char*>;
template struct ErasedConvert<Bytes>;
template struct ErasedConvert<std::nullptr_t>;
// One item that does not read as a string makes the erased Read store an empty list.
template struct ErasedConvert<std::vector<std::string>>;
template struct ErasedConvert<std::optional<std::string>>;
template struct ErasedConvert<LuaRef>;
template struct ErasedConvert<LuaFunction>;
template struct ErasedConvert<LuaTable>;

}  // namespace bridge
