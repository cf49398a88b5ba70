// The VM wrapper: search paths and the reader hook, running files and modules, calls by dotted
// name, globals, and the stack left as found by every entry point.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bridge_test_types.h"
#include "support/test_support.h"

namespace bridgetest {
namespace {

using ::testing::HasSubstr;

// Four additions leave three entries, in the order they were first added.
TEST(LuaStateSearchPaths, AreNormalisedDeduplicatedAndAppended) {
    bridge::LuaState lua;
    lua.AddSearchPath("Lua64");
    // Backslashes become slashes and a trailing separator is dropped before the pattern is added,
    // so this becomes Lua64/bridge/?.lua.
    lua.AddSearchPath("Lua64\\bridge\\");
    // This normalises to the same entry as the first call, so it adds nothing.
    lua.AddSearchPath("Lua64/");
    lua.AddSearchPath("/abs/dir");
    EXPECT_EQ(lua.SearchPaths(),
              (std::vector<std::string>{"Lua64/?.lua", "Lua64/bridge/?.lua", "/abs/dir/?.lua"}));
    // Each search path gives one candidate, in search order. A name that already ends in .lua does
    // not get the extension twice.
    EXPECT_EQ(lua.Candidates("Logic/Foo.lua"),
              (std::vector<std::string>{"Lua64/Logic/Foo.lua", "Lua64/bridge/Logic/Foo.lua",
                                        "/abs/dir/Logic/Foo.lua"}));
}

TEST(LuaStateReader, TheDefaultReaderFindsFilesAlongTheSearchPaths) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "second/Logic/Mod.lua", "return { where = 'second' }");
    // The script counts its own runs in the global ran, which shows below whether a file was run
    // again or answered from a cache.
    testsupport::WriteFile(dir / "first/Main.lua", "ran = (ran or 0) + 1 return 'main'");
    bridge::LuaState lua;
    lua.AddSearchPath((dir / "first").string());
    lua.AddSearchPath((dir / "second").string());
    EXPECT_EQ(lua.DoFile<std::string>("Main.lua"), "main");
    // The extension may be left out. DoFile runs the file on each call, so ran reaches 2.
    EXPECT_EQ(lua.DoFile<std::string>("Main"), "main");
    EXPECT_EQ(lua.Get<int>("ran"), 2);
    // The module exists only under the second directory, so the search has to go on after the
    // first one misses. The dot in the module name becomes a directory separator.
    EXPECT_EQ(lua.Require("Logic.Mod").As<bridge::LuaTable>().Get<std::string>("where"), "second");
    EXPECT_EQ(lua.DoString<std::string>("return require('Logic/Mod').where"), "second");
    // An absolute path is read as it stands, and the text comes back without being run.
    EXPECT_EQ(lua.ReadFile((dir / "first/Main.lua").string()).value_or(""),
              "ran = (ran or 0) + 1 return 'main'");
}

TEST(LuaStateReader, RequireDoFileAndLoadFileAllReadThroughTheHook) {
    // The keys are the exact names the reader is asked for: DoFile, dofile and loadfile pass their
    // argument through unchanged, while Require turns dots into slashes and adds no extension.
    std::map<std::string, std::string> files = {
        {"Main.lua", "return 1"},
        {"View/Loading/LoadingView",
         "LoadingView = { new = function() return { kind = 'view' } end } return 'lv'"},
        {"helper.lua", "return 40 + ..."},
    };
    // The reader captures asked and files by reference. Both are declared before the VM, so they
    // are destroyed after it.
    std::vector<std::string> asked;
    bridge::LuaState lua;
    lua.SetFileReader([&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        auto it = files.find(std::string(name));
        if (it == files.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(lua.DoFile<int>("Main.lua"), 1);
    EXPECT_EQ(lua.Require("View.Loading.LoadingView").As<std::string>(), "lv");
    // The module returned 'lv' but also set the global LoadingView while it ran, and the dotted
    // call finds that global.
    EXPECT_EQ(lua.Call<bridge::LuaTable>("LoadingView.new").Get<std::string>("kind"), "view");
    // loadfile only compiles. The 2 reaches the chunk as its vararg when it is called, giving 40 +
    // 2.
    EXPECT_EQ(lua.DoString<int>("return loadfile('helper.lua')(2)"), 42);
    EXPECT_EQ(lua.DoString<int>("return dofile('Main.lua')"), 1);
    // Main.lua appears twice because running a file, unlike requiring a module, asks the reader
    // every time.
    EXPECT_EQ(asked, (std::vector<std::string>{"Main.lua", "View/Loading/LoadingView", "helper.lua",
                                               "Main.lua"}));
    // Modules are loaded once; the standard file searchers are gone, so nothing else is read.
    lua.Require("View.Loading.LoadingView");
    EXPECT_EQ(asked.size(), 4u);
}

TEST(LuaStateReader, MissingAndBrokenScriptsRaiseWhereTheyAreNeeded) {
    bridge::LuaState lua;
    lua.SetFileReader([](std::string_view name) -> std::optional<std::string> {
        // Both spellings are needed: DoFile asks for "bad.lua" below, and Require asks for "bad".
        if (name == "bad.lua" || name == "bad") return std::string("this is not lua");
        // An exception thrown by the reader itself must also arrive as a LuaError that keeps its
        // text.
        if (name == "throws") throw std::runtime_error("disk on fire");
        return std::nullopt;
    });
    try {
        lua.DoFile("Nope.lua");
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "cannot open Nope.lua");
    }
    EXPECT_THROW(lua.DoFile("bad.lua"), bridge::LuaError);
    // The three Require checks share this string. If a call did not raise, err would keep the
    // previous text, which lacks what the next check looks for, so the test would still fail.
    std::string err;
    try {
        lua.Require("Logic.Missing");
    } catch (const bridge::LuaError& e) {
        err = e.Message();
    }
    EXPECT_THAT(err, HasSubstr("module 'Logic.Missing' not found"));
    EXPECT_THAT(err, HasSubstr("no file 'Logic/Missing' through the script reader"));
    try {
        lua.Require("bad");
    } catch (const bridge::LuaError& e) {
        err = e.Message();
    }
    EXPECT_THAT(err, HasSubstr("error loading module 'bad'"));
    try {
        lua.Require("throws");
    } catch (const bridge::LuaError& e) {
        err = e.Message();
    }
    EXPECT_THAT(err, HasSubstr("disk on fire"));
    // loadfile reports a missing file by returning nil, where DoFile raises.
    EXPECT_EQ(lua.DoString<bool>("return loadfile('nope') == nil"), true);
    EXPECT_EQ(lua_gettop(lua.Raw()), 0);
}

TEST_F(BridgeTest, CallsByDottedNameWithTypedResults) {
    lua().DoString(R"(
        EVTM = { seen = {} }
        function EVTM.dispatch(id, param) EVTM.seen[#EVTM.seen + 1] = tostring(id) .. '=' .. tostring(param) end
        local base = { new = function() return { __cname = 'ProcLogin' } end }
        ProcLogin = setmetatable({}, { __index = base })
        function Sum(a, b) return a + b end
    )");
    // Bytes arrive in Lua as a string, so tostring leaves "hi" unchanged. The nullptr in the next
    // call arrives as nil.
    lua().Call("EVTM.dispatch", 1001, bridge::Bytes{'h', 'i'});
    lua().Call("EVTM.dispatch", "sys_tcp_disconnected", nullptr);
    EXPECT_EQ(lua().DoString<std::string>("return table.concat(EVTM.seen, ',')"),
              "1001=hi,sys_tcp_disconnected=nil");
    // Fields are resolved with metatables, so an inherited `new` is found.
    EXPECT_EQ(lua().Call<bridge::LuaTable>("ProcLogin.new").Get<std::string>("__cname"),
              "ProcLogin");
    EXPECT_EQ(lua().Call<int>("Sum", 2, 3), 5);
    EXPECT_TRUE(lua().HasFunction("EVTM.dispatch"));
    EXPECT_FALSE(lua().HasFunction("EVTM.nothing"));
    // Sum is a function, so the path cannot go on through it. The answer is false rather than an
    // indexing error.
    EXPECT_FALSE(lua().HasFunction("Sum.x.y"));
}

TEST_F(BridgeTest, AMissingFunctionIsLoggedUnlessTheCallIsQuiet) {
    // With nothing to call, the result is an empty table reference, and nothing is logged.
    EXPECT_FALSE(lua().CallIfExists<bridge::LuaTable>("ProcUpdate.new").IsValid());
    lua().CallIfExists("CSCall_OnApplicationQuit");
    EXPECT_TRUE(logs_.empty());
    // Even the call that is not quiet does not throw for a missing function: it logs one line and
    // returns the zero value of the result type.
    EXPECT_EQ(lua().Call<int>("LoadingView.new"), 0);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_EQ(logs_[0], "Lua function 'LoadingView.new' does not exist");
    // A value that exists but is not a function counts as missing too, so the quiet call neither
    // raises nor logs.
    lua().DoString("NotAFunction = { new = 5 }");
    lua().CallIfExists("NotAFunction.new");
    EXPECT_EQ(logs_.size(), 1u);
}

TEST_F(BridgeTest, GlobalsAndTableFieldsGetAndSet) {
    lua().Set("IsTest", true);
    EXPECT_TRUE(lua().DoString<bool>("return IsTest == true"));
    lua().DoString("AppConst = { inner = {} }");
    EXPECT_TRUE(lua().Set("AppConst.inner.level", 3));
    // Set does not create missing tables along the path; it reports failure instead.
    EXPECT_FALSE(lua().Set("Missing.level", 3));
    EXPECT_EQ(lua().Get<int>("AppConst.inner.level"), 3);
    // An optional result tells an absent value from a stored zero, even when the path breaks off
    // before its last part.
    EXPECT_EQ(lua().Get<std::optional<int>>("AppConst.nothing.deeper"), std::nullopt);

    bridge::LuaTable t = lua().NewTable();
    t.Set("name", "x");
    t.Set(1, 10);
    t.RawSet(2, 20);
    lua().Set("T", t);
    EXPECT_EQ(lua().DoString<std::string>("return T.name .. T[1] .. T[2]"), "x1020");
    // Only the entries at 1 and 2 count towards the length; the "name" field does not.
    EXPECT_EQ(t.Length(), 2u);
    EXPECT_EQ(t.RawGet<int>(1), 10);
    std::map<std::string, int> numbers;
    t.ForEach([&](const bridge::LuaRef& k, const bridge::LuaRef& v) {
        // ForEach also visits the "name" field, which the type check leaves out of the map.
        if (k.Type() == bridge::LuaType::Number) numbers[std::to_string(k.As<int>())] = v.As<int>();
    });
    EXPECT_EQ(numbers, (std::map<std::string, int>{{"1", 10}, {"2", 20}}));
    EXPECT_EQ(lua().Globals().Get<std::string>("T.name"), "");  // no dotted paths inside a table
    EXPECT_EQ(lua().Globals().Get<bridge::LuaTable>("T").Get<std::string>("name"), "x");
}

TEST_F(BridgeTest, DottedPathsReadWithMetatablesOrRaw) {
    lua().DoString(R"(
        Base = { shared = { n = 1 } }
        Derived = setmetatable({ own = { n = 2 } }, { __index = Base })
        Trap = setmetatable({}, { __index = function() tripped = true return 5 end })
        Plain = 7
    )");
    EXPECT_EQ(lua().Get<int>("Derived.shared.n"), 1);  // through the metatable
    // Derived has no shared field of its own, so a raw read stops at the first step.
    EXPECT_EQ(lua().RawGet<std::optional<int>>("Derived.shared.n"), std::nullopt);
    EXPECT_EQ(lua().RawGet<int>("Derived.own.n"), 2);
    EXPECT_EQ(lua().RawGet<std::optional<int>>("Trap.x"), std::nullopt);
    // This has to come before the ordinary read of Trap.x, whose __index function sets tripped.
    EXPECT_FALSE(lua().Get<bool>("tripped")) << "a raw read runs no metamethod";
    EXPECT_EQ(lua().Get<int>("Trap.x"), 5);
    // Plain is a number, so there is nothing to index and the result is empty.
    EXPECT_EQ(lua().RawGet<std::optional<int>>("Plain.x"), std::nullopt);
    EXPECT_EQ(lua().RawGet<int>("Plain"), 7);
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

TEST_F(BridgeTest, TableMethodsAreCalledWithSelfWhenPresent) {
    auto proc = lua().DoString<bridge::LuaTable>(R"(
        local Base = {} Base.__index = Base
        function Base:onBegin(params) self.began = params[1] return 'ok' end
        return setmetatable({ ended = false }, Base)
    )");
    bridge::LuaTable params = lua().NewTable();
    params.RawSet(1, "p1");
    // onBegin lives in Base and is reached through __index, so the lookup follows metatables.
    EXPECT_TRUE(proc.HasFunction("onBegin"));
    EXPECT_FALSE(proc.HasFunction("process"));
    // CallMethod passes proc as self, so began is written to proc itself.
    EXPECT_EQ(proc.CallMethod<std::string>("onBegin", params), "ok");
    EXPECT_EQ(proc.Get<std::string>("began"), "p1");
    proc.CallMethod("process");  // absent: nothing happens
    EXPECT_EQ(proc.CallMethod<int>("process"), 0);
}

TEST_F(BridgeTest, EveryEntryPointLeavesTheStackAsItFoundIt) {
    lua_State* L = lua().Raw();
    lua_pushinteger(L, 77);  // a caller's value stays put
    lua().DoString("function ok(x) return x end function bad() error('no') end");
    lua().Call<int>("ok", 1);
    lua().CallIfExists("nothing.here");
    // A failing call has an error value to clear off the stack as well as its function and
    // arguments.
    EXPECT_THROW(lua().Call("bad"), bridge::LuaError);
    EXPECT_THROW(lua().DoString("syntax error here"), bridge::LuaError);
    lua().Get<int>("x.y");
    lua().Set("z", 1);
    lua().GetFunction("ok").Call<int>(2);
    EXPECT_THROW(lua().GetFunction("bad").Call(), bridge::LuaError);
    Node n;
    lua().Set("n", &n);
    lua().Get<Node*>("n");
    // The calls above, failed ones included, must add nothing to the caller's single value and
    // take nothing away.
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 77);
    // ClearStack removes the caller's value too, so it comes after the checks on it.
    lua().ClearStack();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaStateLife, FullCollectionFreesUnreachableValues) {
    bridge::LuaState lua;
    // Enough small tables to dominate the heap, so that freeing them takes memory well below half
    // whatever the libraries use.
    lua.DoString("big = {} for i = 1, 200000 do big[i] = { i } end");
    const std::size_t before = lua.MemoryBytes();
    lua.DoString("big = nil");
    // Setting big to nil only drops the reference; the memory comes back when the collector runs.
    lua.Collect();
    EXPECT_LT(lua.MemoryBytes(), before / 2);
    lua.Dispose();
    lua.Dispose();  // twice is harmless
    EXPECT_TRUE(lua.IsDisposed());
    lua.Collect();  // and so is a collection without a VM
}

TEST(LuaStateLife, StartLoadsTheBridgeSupportScripts) {
    bridge::LuaState lua;
    // A failed Start leaves the VM usable: once the path is added, the same object starts
    // normally.
    EXPECT_THROW(lua.Start(), bridge::LuaError);  // the support folder is not on the path yet
    lua.AddSearchPath(BRAKMOR_SOURCE_DIR "/lua/bridge");
    lua.Start();
    EXPECT_TRUE(lua.IsStarted());
    // Neither function belongs to Lua's standard coroutine library, so finding them shows that the
    // support scripts ran.
    EXPECT_TRUE(lua.HasFunction("coroutine.start"));
    EXPECT_TRUE(lua.HasFunction("coroutine.waitfor"));
}

}  // namespace
}  // namespace bridgetest
