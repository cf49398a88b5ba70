// Errors both ways: a C++ exception inside a bound call becomes a Lua error with its message;
// a Lua error inside a call from C++ becomes LuaError with message and traceback. Nested
// crossings unwind cleanly (run this under ASan as well).

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bridge_test_types.h"

namespace bridgetest {
namespace {

using ::testing::HasSubstr;

// Counts live instances, to see destructors run while errors unwind.
struct Tracer {
    static int live;
    Tracer() { ++live; }
    Tracer(const Tracer&) { ++live; }
    ~Tracer() { --live; }
};
int Tracer::live = 0;

class LuaErrorTest : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        bridge::Class<Tracer>(lua(), "Host")
            .Static("Throw",
                    [](const std::string& what) -> int {
                        Tracer t;
                        std::string local = "temporary " + what;
                        throw std::runtime_error(what);
                    })
            .Static("ThrowOther", []() { throw 42; })
            .Static("CallBack",
                    [](bridge::LuaFunction f, const std::string& arg) {
                        Tracer t;
                        std::string copy = arg + arg;
                        return f.Call<std::string>(copy);
                    })
            .Static("Twice", [](int x) { return x * 2; });
    }
};

TEST_F(LuaErrorTest, ACppExceptionBecomesALuaErrorWithItsMessage) {
    EXPECT_EQ(lua().DoString<std::string>(
                  "local ok, e = pcall(Host.Throw, 'bad input') return tostring(ok) .. ':' .. e"),
              "false:bad input");
    EXPECT_EQ(Tracer::live, 0);
    // Uncaught in Lua, it reaches C++ as a LuaError carrying the same message.
    try {
        lua().DoString("Host.Throw('boom')");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "boom");
        EXPECT_THAT(e.Traceback(), HasSubstr("stack traceback:"));
    }
    // Exceptions that are not std::exception still become Lua errors (with LuaJIT's text).
    EXPECT_FALSE(lua().DoString<bool>("return (pcall(Host.ThrowOther))"));
    EXPECT_EQ(Tracer::live, 0);
}

TEST_F(LuaErrorTest, ALuaErrorBecomesLuaErrorWithMessageAndTraceback) {
    lua().DoString(R"(
        local function inner() error('script broke') end
        function outer() inner() end
        function raisesTable() error({ code = 7 }) end
        function raisesObject() error(setmetatable({}, { __tostring = function() return 'custom' end })) end
    )",
                   "=scripts/game.lua");
    try {
        lua().Call("outer");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "scripts/game.lua:2: script broke");
        EXPECT_THAT(e.Traceback(), HasSubstr("in function 'inner'"));
        EXPECT_THAT(e.Traceback(), HasSubstr("scripts/game.lua:3"));
        EXPECT_THAT(e.Describe(), HasSubstr("script broke\nstack traceback:"));
    }
    try {
        lua().Call("raisesTable");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "(error object is a table value)");
    }
    try {
        lua().Call("raisesObject");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "custom");
    }
}

TEST_F(LuaErrorTest, ErrorsCrossNestedCallsBothWays) {
    // Lua -> C++ -> Lua (error) -> back through C++ -> caught in Lua.
    lua().DoString("function fails(s) error('inner failure with ' .. s, 0) end");
    EXPECT_EQ(
        lua().DoString<std::string>("local ok, e = pcall(Host.CallBack, fails, 'ab') return e"),
        "inner failure with abab");
    EXPECT_EQ(Tracer::live, 0);
    // C++ -> Lua -> C++ (throws) -> Lua does not catch -> C++ sees LuaError.
    lua().DoString("function relay(x) return Host.Throw('relayed ' .. x) end");
    try {
        lua().Call("relay", "y");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "relayed y");
    }
    // A callback that works, through the same path.
    EXPECT_EQ(
        lua().DoString<std::string>("return Host.CallBack(function(s) return s .. '!' end, 'x')"),
        "xx!");
    EXPECT_EQ(Tracer::live, 0);
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

TEST_F(LuaErrorTest, AScriptErrorKeepsItsMessageInCallbacksNestedOnTheCallerThread) {
    // C++ -> Lua (a callback) -> C++ -> Lua (error): the inner call runs on the thread the
    // outer callback is still running on.
    lua().DoString(R"(
        function fails(s) error('inner failure with ' .. s, 0) end
        function outer() local ok, e = pcall(Host.CallBack, fails, 'ab') return e end
        function outerUncaught() return Host.CallBack(fails, 'cd') end
    )");
    EXPECT_EQ(lua().GetFunction("outer").Call<std::string>(), "inner failure with abab");
    try {
        lua().GetFunction("outerUncaught").Call();
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "inner failure with cdcd");
        EXPECT_THAT(e.Traceback(), HasSubstr("stack traceback:"));
    }
    EXPECT_EQ(lua().GetFunction("outer").Call<std::string>(), "inner failure with abab");
    EXPECT_EQ(Tracer::live, 0);
}

TEST_F(LuaErrorTest, ArgumentErrorsUnwindThroughConvertedArguments) {
    // The string argument is converted before the bad second one raises.
    EXPECT_THAT(ErrorOf("Host.CallBack(function() end, {})"),
                HasSubstr("bad argument #2 to 'Host.CallBack' (string expected, got table)"));
    EXPECT_THAT(ErrorOf("Host.CallBack(5, 'x')"),
                HasSubstr("bad argument #1 to 'Host.CallBack' (function expected"));
    EXPECT_EQ(Tracer::live, 0);
}

TEST_F(LuaErrorTest, ErrorsInsideCoroutinesStayInTheirCoroutine) {
    EXPECT_EQ(lua().DoString<std::string>(R"(
        local co = coroutine.create(function() coroutine.yield(Host.Twice(2)) Host.Throw('in coroutine') end)
        local ok1, v = coroutine.resume(co)
        local ok2, e = coroutine.resume(co)
        return tostring(ok1) .. v .. tostring(ok2) .. e
    )"),
              "true4falsein coroutine");
    EXPECT_EQ(Tracer::live, 0);
}

TEST_F(LuaErrorTest, ADelegateRaisesLuaErrorInItsCppCaller) {
    lua().DoString("function cb(flag) if flag then error('callback failed', 0) end return 1 end");
    std::function<int(bool)> cb = lua().GetFunction("cb").Delegate<int(bool)>();
    EXPECT_EQ(cb(false), 1);
    try {
        cb(true);
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "callback failed");
    }
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

}  // namespace
}  // namespace bridgetest
