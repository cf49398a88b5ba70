// References held by C++: registry slots released on drop, copies independent, and inert once
// their VM is disposed, including when a later VM reuses the memory.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "bridge_test_types.h"

namespace bridgetest {
namespace {

// Registry entries holding a value; released slots hold free-list numbers instead.
int RegistrySlots(bridge::LuaState& lua) {
    lua_State* L = lua.Raw();
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -1) != LUA_TNUMBER) ++n;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

TEST(LuaRefLife, DroppingAReferenceReleasesItsRegistrySlot) {
    bridge::LuaState lua;
    lua.DoString("function f(x) return x * 2 end");
    const int before = RegistrySlots(lua);
    {
        bridge::LuaFunction f = lua.GetFunction("f");
        bridge::LuaFunction copy = f;
        bridge::LuaFunction moved = std::move(copy);
        EXPECT_FALSE(copy.IsValid());
        EXPECT_EQ(moved.Call<int>(4), 8);
        EXPECT_EQ(f.Call<int>(5), 10);
        EXPECT_TRUE(f == moved);
        EXPECT_GT(RegistrySlots(lua), before);
    }
    EXPECT_EQ(RegistrySlots(lua), before);
}

TEST(LuaRefLife, ReferencesCompareByLuaIdentity) {
    bridge::LuaState lua;
    lua.DoString("function f() end function g() end t = { f = f }");
    bridge::LuaFunction f1 = lua.GetFunction("f");
    bridge::LuaFunction f2 = lua.GetFunction("t.f");
    bridge::LuaFunction g = lua.GetFunction("g");
    EXPECT_TRUE(f1 == f2);  // what CleanInterval relies on
    EXPECT_FALSE(f1 == g);
    EXPECT_TRUE(bridge::LuaFunction() == bridge::LuaFunction());
    EXPECT_FALSE(f1 == bridge::LuaFunction());
}

TEST(LuaRefLife, ReferencesAreInertOnceTheVmIsDisposed) {
    auto lua = std::make_unique<bridge::LuaState>();
    lua->DoString("calls = 0 function tick() calls = calls + 1 return 7 end data = { n = 3 }");
    bridge::LuaFunction tick = lua->GetFunction("tick");
    bridge::LuaTable data = lua->Get<bridge::LuaTable>("data");
    bridge::LuaRef any = lua->Get("data.n");
    std::function<int()> delegate = tick.Delegate<int()>();
    EXPECT_EQ(delegate(), 7);
    EXPECT_EQ(data.Get<int>("n"), 3);

    lua->Dispose();
    EXPECT_FALSE(tick.IsValid());
    EXPECT_FALSE(tick.IsAlive());
    EXPECT_EQ(tick.Call<int>(), 0);  // does nothing
    tick();
    EXPECT_EQ(delegate(), 0);
    EXPECT_EQ(data.Get<int>("n"), 0);  // reads nothing
    data.Set("n", 4);                  // writes nothing
    EXPECT_EQ(data.Length(), 0u);
    EXPECT_EQ(data.CallMethod<int>("x"), 0);
    EXPECT_EQ(any.Type(), bridge::LuaType::None);
    EXPECT_EQ(any.ToString(), "nil");
    EXPECT_EQ(any.State(), nullptr);
    bridge::LuaFunction copy = tick;  // copying an inert reference stays inert
    EXPECT_FALSE(copy.IsValid());
    lua.reset();
    // Destructors after the VM is gone must not touch it (ASan would see it).
}

TEST_F(BridgeTest, AReferenceShowsItselfThroughTheScriptsTostring) {
    lua().DoString(R"(
        named = setmetatable({}, { __tostring = function() return "named thing" end })
        broken = setmetatable({}, { __tostring = function() error("no name", 0) end })
    )");
    EXPECT_EQ(lua().Get("named").ToString(), "named thing");
    EXPECT_EQ(lua().Get("nothing").ToString(), "nil");
    EXPECT_EQ(bridge::LuaRef().ToString(), "nil");
    lua().Set("n", 42);
    EXPECT_EQ(lua().Get("n").ToString(), "42");
    try {
        lua().Get("broken").ToString();
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "no name");
    }
    // It is the global tostring the scripts see, replaced or not.
    lua().DoString("tostring = function() return 'replaced' end");
    EXPECT_EQ(lua().Get("named").ToString(), "replaced");
}

TEST(LuaRefLife, AReferenceNeverReachesALaterVm) {
    bridge::LuaFunction old;
    {
        bridge::LuaState first;
        first.DoString("function who() return 'first' end");
        old = first.GetFunction("who");
    }
    for (int i = 0; i < 3; ++i) {
        bridge::LuaState next;  // may well reuse the first VM's memory
        next.DoString("function who() return 'next' end");
        EXPECT_EQ(old.Call<std::string>(), "");
        // Pushing a stale or foreign reference gives nil.
        EXPECT_FALSE(old.Push(next.Raw()));
        EXPECT_TRUE(lua_isnil(next.Raw(), -1));
        lua_pop(next.Raw(), 1);
        EXPECT_EQ(next.Call<std::string>("who"), "next");
    }
}

TEST(LuaRefLife, AReferenceFromOneLiveVmIsNilInAnother) {
    bridge::LuaState a;
    bridge::LuaState b;
    a.DoString("function f() return 1 end");
    bridge::LuaFunction fa = a.GetFunction("f");
    b.Set("g", fa);
    EXPECT_TRUE(b.DoString<bool>("return g == nil"));
    EXPECT_EQ(fa.Call<int>(), 1);
}

TEST(LuaRefLife, ObjectsOwnedByLuaAreReleasedWhenTheVmCloses) {
    std::weak_ptr<Record> watch;
    {
        bridge::LuaState lua;
        BindTestClasses(lua);
        bridge::Class<Record>(lua, "Record").Static("Watch", [&watch](std::shared_ptr<Record> r) {
            watch = r;
        });
        lua.DoString("keep = Record.new('k', 1) Record.Watch(keep)");
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

// A C++ object owned by Lua that holds a reference back into the same VM: closing the VM
// finalizes the object, whose reference must then stay away from the closing VM.
struct Holder {
    bridge::LuaFunction callback;
};

TEST(LuaRefLife, ReferencesDroppedWhileTheVmClosesAreSafe) {
    bridge::LuaState lua;
    bridge::Class<Holder>(lua, "Holder").Constructor<>().Field("callback", &Holder::callback);
    lua.DoString("h = Holder.new() h.callback = function() return 1 end");
    EXPECT_EQ(lua.DoString<int>("return h.callback()"), 1);
    lua.Dispose();
}

}  // namespace
}  // namespace bridgetest

namespace bridgetest {
namespace {

TEST(LuaRefCalls, CallbacksRunAsOnTheMainThreadAndNest) {
    bridge::LuaState lua;
    bridge::Class<Record>(lua, "Relay").Static("Call", [](bridge::LuaFunction f, int x) {
        return f.Call<int>(x) + 1;
    });
    lua.DoString(R"(
        function probe() return coroutine.running() == nil end
        function twice(x) return x * 2 end
        function outer(x) return Relay.Call(twice, x) + Relay.Call(function(y) return Relay.Call(twice, y) end, x) end
    )");
    EXPECT_TRUE(lua.GetFunction("probe").Call<bool>());
    EXPECT_EQ(lua.GetFunction("outer").Call<int>(5), 11 + 12);
    // From inside a coroutine too.
    EXPECT_EQ(lua.DoString<int>(R"(
        local co = coroutine.create(function() return Relay.Call(twice, 20) end)
        local _, v = coroutine.resume(co)
        return v
    )"),
              41);
    EXPECT_EQ(lua_gettop(lua.Raw()), 0);
}

// One number in and one out goes a shorter way than other shapes: it must answer as they do,
// nest, raise script errors, and do nothing for an empty or disposed function.
TEST(LuaRefCalls, OneNumberInAndOutAnswersAsOtherShapes) {
    bridge::LuaState lua;
    bridge::Class<Record>(lua, "Relay").Static("Half", [](bridge::LuaFunction f, double x) {
        return f.Call<double>(x) / 2;
    });
    lua.DoString(R"(
        function twice(x) return x * 2 end
        function nested(x) return Relay.Half(twice, x) + 1 end
        function none() end
        function text(x) return tostring(x) .. "5" end
        function fails(x) error("no " .. x) end
    )");
    struct Row {
        const char* fn;
        double arg;
        double want;
    };
    for (const Row& r :
         {Row{"twice", 1.5, 3}, Row{"nested", 3, 4}, Row{"none", 1, 0}, Row{"text", 1, 15}}) {
        const bridge::LuaFunction f = lua.GetFunction(r.fn);
        EXPECT_EQ(f.Call<double>(r.arg), r.want) << r.fn;
        EXPECT_EQ(std::get<0>(f.Call<std::tuple<double>>(r.arg)), r.want) << r.fn;
    }
    try {
        lua.GetFunction("fails").Call<double>(2);
        ADD_FAILURE() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_THAT(e.Message(), ::testing::HasSubstr("no 2"));
    }
    EXPECT_EQ(lua_gettop(lua.Raw()), 0);
    EXPECT_EQ(bridge::LuaFunction().Call<double>(1), 0);
    const bridge::LuaFunction twice = lua.GetFunction("twice");
    lua.Dispose();
    EXPECT_EQ(twice.Call<double>(1), 0);
}

}  // namespace
}  // namespace bridgetest
