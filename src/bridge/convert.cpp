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
        if (!(n >= kMin && n < kMax)) return std::nullopt;
        return static_cast<T>(std::trunc(n));
    }
    if (t == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        T v{};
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
