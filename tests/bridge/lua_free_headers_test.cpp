// The headers a shell class needs to hold and call Lua values compile without Lua's own
// headers: this file includes them and nothing that sees Lua, and calls through them, so each
// value crosses by the bridge's erased conversions.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "bridge/erased_convert.h"
#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "bridge/script_error.h"

#if defined(lua_h) || defined(LUA_VERSION) || defined(LUAJIT_VERSION)
#error "a Lua-free bridge header brought in Lua's headers"
#endif

namespace {

TEST(LuaFreeHeaders, CallsAndReadsCrossWithoutSeeingLua) {
    bridge::LuaState lua;
    lua.DoString(R"(
        function add(a, b) return a + b end
        function greet(name, t) return name .. t.suffix, #name end
        data = { n = 3, list = { "a", "b" } }
        view = { count = 0 }
        function view:bump(by) self.count = self.count + by return self.count end
    )");
    EXPECT_EQ(lua.Call<int>("add", 2, 3), 5);
    EXPECT_EQ(lua.GetFunction("add").Call<double>(0.5, 0.25), 0.75);

    bridge::LuaTable suffix = lua.NewTable();
    suffix.Set("suffix", "!");
    auto [text, length] =
        lua.Call<std::tuple<std::string, int>>("greet", std::string("ab"), suffix);
    EXPECT_EQ(text, "ab!");
    EXPECT_EQ(length, 2);

    EXPECT_EQ(lua.Get<int>("data.n"), 3);
    EXPECT_EQ(lua.Get<std::vector<std::string>>("data.list"), (std::vector<std::string>{"a", "b"}));
    bridge::LuaTable view = lua.Get<bridge::LuaTable>("view");
    EXPECT_EQ(view.CallMethod<int>("bump", 4), 4);
    EXPECT_EQ(view.RawGet<int>("count"), 4);
    EXPECT_EQ(view.Get("count").As<int>(), 4);

    EXPECT_TRUE(lua.Set("flag", true));
    EXPECT_TRUE(lua.DoString<bool>("return flag"));
    EXPECT_EQ(lua.DoString<bridge::LuaRef>("return {}").Type(), bridge::LuaType::Table);

    try {
        lua.DoString("error('from a file without Lua', 0)");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "from a file without Lua");
    }
}

}  // namespace
