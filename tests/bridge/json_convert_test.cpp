// JSON values across the script boundary: a table of values that cross both ways through one
// bound function, the values that have no JSON form, and documents nested deeper than the limit
// in either direction, whose error reaches the script as a catchable message with its position.

#include "bridge/json_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge_test_types.h"

namespace bridgetest {
namespace {

struct JsonTag {};

// An array nested `depth` levels deep: [[[...]]].
base::Json NestedArray(int depth) {
    base::Json v = base::Json::array();
    for (int i = 1; i < depth; ++i) v = base::Json::array({std::move(v)});
    return v;
}

struct JsonCase {
    const char* lua;   // a Lua expression handed to Json.dump
    const char* json;  // the compact JSON text it becomes, or a substring of the error
    bool error = false;
};

void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.lua;
}

class JsonConvert : public BridgeTest, public ::testing::WithParamInterface<JsonCase> {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        bridge::Class<JsonTag>(lua(), "Json")
            .Static("dump", [](const base::Json& v) { return base::DumpJson(v); })
            .Static("parse", [](const std::string& text) { return base::Json::parse(text); })
            .Static("nested", [](int depth) { return NestedArray(depth); });
    }
};

TEST_P(JsonConvert, LuaValuesBecomeJsonAndBack) {
    const JsonCase& c = GetParam();
    if (c.error) {
        EXPECT_NE(ErrorOf(std::string("Json.dump(") + c.lua + ")").find(c.json), std::string::npos)
            << ErrorOf(std::string("Json.dump(") + c.lua + ")");
        return;
    }
    EXPECT_EQ(lua().DoString<std::string>(std::string("return Json.dump(") + c.lua + ")"), c.json);
    // And back: the JSON pushed as Lua values dumps to the same text.
    EXPECT_EQ(
        lua().DoString<std::string>(std::string("return Json.dump(Json.parse('") + c.json + "'))"),
        c.json);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, JsonConvert, ::testing::Values(
    JsonCase{"nil", "null"},
    JsonCase{"true", "true"},
    JsonCase{"42", "42"},
    JsonCase{"-7", "-7"},
    JsonCase{"1.5", "1.5"},
    JsonCase{"2^53", "9.007199254740992e+15"},
    JsonCase{"'text'", "\"text\""},
    JsonCase{"{1, 'two', false}", "[1,\"two\",false]"},
    JsonCase{"{a = {b = {1}}}", "{\"a\":{\"b\":[1]}}"},
    JsonCase{"{}", "{}"},
    JsonCase{"{[1] = 'a', [3] = 'c'}", "a table with mixed keys has no JSON form", true},
    JsonCase{"{1, x = 2}", "a table with mixed keys has no JSON form", true},
    JsonCase{"{f = print}", "a function has no JSON form", true},
    JsonCase{"coroutine.create(print)", "a thread has no JSON form", true}));
// clang-format on

TEST_F(JsonConvert, ADocumentDeeperThanTheLimitIsAScriptErrorInBothDirections) {
    lua().DoString(R"(
        local function nest(n)
          local t = {}
          for _ = 2, n do t = {t} end
          return t
        end
        okAtLimit = pcall(Json.dump, nest(128))
        okTable, errTable = pcall(Json.dump, nest(129))
        local cycle = {}
        cycle.self = cycle
        okCycle, errCycle = pcall(Json.dump, cycle)
        okPushAtLimit = pcall(Json.nested, 128)
        okPush, errPush = pcall(Json.nested, 129)
        after = Json.dump({still = "working"})
    )",
                   "=deep.lua");
    EXPECT_TRUE(lua().Get<bool>("okAtLimit"));
    EXPECT_FALSE(lua().Get<bool>("okTable"));
    EXPECT_EQ(lua().Get<std::string>("errTable"), "table nested deeper than 128");
    EXPECT_FALSE(lua().Get<bool>("okCycle"));
    EXPECT_EQ(lua().Get<std::string>("errCycle"), "table nested deeper than 128");
    EXPECT_TRUE(lua().Get<bool>("okPushAtLimit"));
    EXPECT_FALSE(lua().Get<bool>("okPush"));
    EXPECT_EQ(lua().Get<std::string>("errPush"), "JSON nested deeper than 128");
    EXPECT_EQ(lua().Get<std::string>("after"), "{\"still\":\"working\"}");
}

TEST_F(JsonConvert, TheErrorCarriesTheCallingScriptsPosition) {
    EXPECT_EQ(ErrorOf("local t = {}\nt.t = t\nJson.dump(t)"),
              "(string):3: table nested deeper than 128");
}

TEST_F(JsonConvert, ReadingAResultIsLenientAndLeavesTheStackAsItWas) {
    lua().DoString("function cyclic() local t = {} t.t = t return t end");
    EXPECT_EQ(lua().Call<base::Json>("cyclic"), base::Json());
    lua().DoString("function plain() return {n = 1} end");
    EXPECT_EQ(lua().Call<base::Json>("plain"), base::Json::parse(R"({"n":1})"));
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

}  // namespace
}  // namespace bridgetest
