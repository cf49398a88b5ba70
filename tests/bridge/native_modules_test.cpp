/*
 * Checks that the native Lua modules work from scripts once they have been opened on a bare Lua
 * state, without the bridge's VM wrapper. The fixture gives each test a fresh state with the
 * standard libraries, and the tests open the native modules themselves because some must prepare
 * the state first. Most checks are Lua asserts passed through Run, which returns an empty string
 * on success and the error text otherwise, so a failed comparison prints Lua's own message.
 */
#include "bridge/native_modules.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <stdexcept>
#include <string>

namespace {

class NativeModulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    std::string Run(const char* code) {
        // A failed load and a failed call both leave one error value on top of the stack, so they
        // share one branch. Success asks for no results and leaves nothing behind.
        if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // lua_tostring gives null for an error value that is neither string nor number, hence
            // the "?". The text is copied before the pop because Lua may free it afterwards.
            std::string e = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return e;
        }
        return "";
    }

    lua_State* L = nullptr;
};

TEST_F(NativeModulesTest, OpeningLeavesTheStackAsItWas) {
    // A marker value that must still be alone at index 1 after opening.
    lua_pushinteger(L, 7);
    bridge::OpenNativeModules(L);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

TEST_F(NativeModulesTest, RequireOfCjsonGivesThePlainModuleAndCjsonSafeTheSafeOne) {
    bridge::OpenNativeModules(L);
    EXPECT_EQ(Run(R"lua(
    local plain, safe = require "cjson", require "cjson.safe"
    assert(type(plain) == "table" and type(safe) == "table" and plain ~= safe)
    assert(package.loaded["cjson"] == plain and package.loaded["cjson.safe"] == safe)
    assert(plain.encode({ a = 1 }) == '{"a":1}')
    assert(plain.decode('{"a":[1,2]}').a[2] == 2)
    -- The plain module raises on bad input, the safe one returns nil and a message.
    local ok, err = pcall(plain.decode, "{bad")
    assert(not ok and type(err) == "string")
    local v, msg = safe.decode("{bad")
    assert(v == nil and type(msg) == "string" and msg:find("Expected object key string"), msg)
    assert(safe.decode("[3]")[1] == 3)
  )lua"),
              "");
}

TEST_F(NativeModulesTest, LpegBitAndSocketCoreAreUsable) {
    bridge::OpenNativeModules(L);
    // The expected values pin down details: lpeg captures only the digits after "id=", and bit
    // results are signed 32-bit, so 1 shifted left by 31 is negative.
    EXPECT_EQ(Run(R"lua(
    local lpeg = require "lpeg"
    local digits = lpeg.P("id=") * lpeg.C(lpeg.R("09") ^ 1)
    assert(lpeg.match(digits, "id=4711;") == "4711")
    assert(lpeg.match(digits, "name=x") == nil)

    local bit = require "bit"
    assert(bit.band(0xff0f, 0x0ff0) == 0x0f00 and bit.bor(1, 6) == 7 and bit.lshift(1, 31) == -2147483648)
    assert(bit.tohex(255, 4) == "00ff", "not LuaJIT's own bit module")

    local socket = require "socket.core"
    local t1 = socket.gettime()
    local t2 = socket.gettime()
    assert(type(t1) == "number" and t2 >= t1)
    assert(math.abs(t1 - os.time()) < 120, "gettime is not wall-clock seconds")
    assert(type(socket.tcp) == "function")

    local pb = require "pb"
    assert(type(pb.load) == "function" and type(pb.encode) == "function" and type(pb.decode) == "function")
  )lua"),
              "");
}

TEST_F(NativeModulesTest, EachVmGetsItsOwnModules) {
    bridge::OpenNativeModules(L);
    // Both states live in one process, so a type registry shared between them would show up here.
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    bridge::OpenNativeModules(other);
    // A type loaded in one VM is unknown in the other.
    // A FileDescriptorSet of a.proto declaring the empty message p.M.
    ASSERT_EQ(luaL_dostring(other, R"lua(
    local set = "\10\17\10\7a.proto\18\1p\34\3\10\1M"
    assert(pb.load(set) == true)
    assert(pb.encode("p.M", {}) == "")
  )lua"),
              0)
        << lua_tostring(other, -1);
    lua_close(other);
    // The type was loaded only into the other state, so encoding it here returns nil and a
    // message.
    EXPECT_EQ(Run("local r, e = pb.encode('p.M', {}); assert(r == nil and e:find('unknown message "
                  "type'))"),
              "");
}

TEST_F(NativeModulesTest, AFailureToOpenIsThrownWithTheLuaMessage) {
    // Replaces the registry table behind package.loaded with a number, so that registering a
    // module has to fail.
    lua_pushinteger(L, 42);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    try {
        bridge::OpenJsonModules(L);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("_LOADED is not a table"), std::string::npos)
            << e.what();
    }
    // The failure path also leaves the stack empty; lua_setfield had already popped the 42.
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
