/*
 * Checks how events reach their receivers. Shell handlers registered under a numeric or string key
 * run in registration order, then the script function EVTM.dispatch gets the same key and
 * parameter. A dispatch on the main thread runs at once; one from a worker is queued and delivered
 * in the next frame. The fixture pairs a world of managers with a separate VM, which a test must
 * hand to the event manager before scripts see anything, unless the registry's Lua manager
 * supplies one. Handlers and scripts leave traces in calls and in Lua globals, which are compared
 * afterwards.
 */
#include "core/event_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/event_def.h"
#include "engine/engine_test_util.h"
#include "events_test_env.h"
#include "scripting/lua_manager.h"

namespace {

using eventstest::ManagerEnv;
using eventstest::ScriptVm;
using shell::EventHandler;
using shell::ScriptValue;

class EventManagerTest : public ::testing::Test {
  protected:
    // Records what "EVTM.dispatch" receives as "key=value" lines in the global `seen`.
    void InstallScriptDispatcher() {
        vm.Run(R"(
            seen = {}
            EVTM = {}
            function EVTM.dispatch(key, param)
                seen[#seen + 1] = tostring(key) .. "=" .. tostring(param)
            end
        )");
        // Only the VM's address is handed over. The dispatcher is looked up at each dispatch,
        // which is why tests can replace EVTM.dispatch after this call and see the new function
        // used.
        env.events->SetLuaState(&vm.lua);
    }
    std::vector<std::string> ScriptSeen() { return vm.lua.Get<std::vector<std::string>>("seen"); }

    // Members are destroyed in reverse order, so the VM goes before the world whose event manager
    // was given its address.
    ManagerEnv env;
    ScriptVm vm;
    std::vector<std::string> calls;
};

TEST_F(EventManagerTest, ShellHandlersRunInOrderThenTheScriptDispatcher) {
    InstallScriptDispatcher();
    // The replacement dispatcher adds the global shellCalls, which the shell handlers set to the
    // number of calls so far. This makes the order visible: event 7 has two handlers, so the
    // script must see 2, and "named" adds the third. If the script ran first, shellCalls would
    // still be nil and the concatenation would fail.
    vm.Run(
        "EVTM.dispatch = function(key, param) seen[#seen + 1] = tostring(key) .. '=' .. "
        "tostring(param) .. ' after ' .. shellCalls end");
    env.events->RegisterEvent(7, [&](const ScriptValue& p) {
        calls.push_back("a" + std::to_string(*p.AsInt()));
        vm.lua.Set("shellCalls", static_cast<int>(calls.size()));
    });
    env.events->RegisterEvent(7, [&](const ScriptValue& p) {
        calls.push_back("b" + std::to_string(*p.AsInt()));
        vm.lua.Set("shellCalls", static_cast<int>(calls.size()));
    });
    env.events->RegisterEvent("named", [&](const ScriptValue& p) {
        calls.push_back("n" + *p.AsString());
        vm.lua.Set("shellCalls", static_cast<int>(calls.size()));
    });

    env.events->DispatchEvent(7, 42);
    env.events->DispatchEvent("named", std::string("x"));

    EXPECT_EQ(calls, (std::vector<std::string>{"a42", "b42", "nx"}));
    EXPECT_EQ(ScriptSeen(), (std::vector<std::string>{"7=42 after 2", "named=x after 3"}));
}

TEST_F(EventManagerTest, AnEventWithoutHandlersStillReachesTheScripts) {
    InstallScriptDispatcher();
    env.events->DispatchEvent("nobody_listens");
    env.events->DispatchEvent(99);
    // A dispatch without a parameter reaches the script as nil, for string and numeric keys alike.
    EXPECT_EQ(ScriptSeen(), (std::vector<std::string>{"nobody_listens=nil", "99=nil"}));
}

TEST_F(EventManagerTest, WithoutAVmOnlyShellHandlersRun) {
    // No Lua manager is registered and no VM handed in.
    int n = 0;
    env.events->RegisterEvent("e", [&](const ScriptValue&) { ++n; });
    env.events->DispatchEvent("e");
    EXPECT_EQ(n, 1);

    // A disposed VM counts as none.
    InstallScriptDispatcher();
    // The manager still holds this VM's address, so it has to notice that the VM was disposed and
    // skip the script step. The shell handler runs all the same and brings n to 2.
    vm.lua.Dispose();
    env.events->DispatchEvent("e");
    EXPECT_EQ(n, 2);
}

TEST_F(EventManagerTest, AMissingScriptDispatcherIsSkippedSilently) {
    enginetest::LogCapture log;
    env.events->SetLuaState(&vm.lua);
    int n = 0;
    env.events->RegisterEvent(1, [&](const ScriptValue&) { ++n; });
    env.events->DispatchEvent(1);  // no EVTM at all
    vm.Run("EVTM = {}");
    env.events->DispatchEvent(1);  // EVTM without dispatch
    vm.Run("EVTM = { dispatch = 5 }");
    env.events->DispatchEvent(1);  // not a function
    vm.Run("EVTM = 5");
    env.events->DispatchEvent(1);  // not a table
    // The handler ran in all four dispatches, so a missing or malformed dispatcher does not stop
    // the shell side, and the empty log shows that none of these cases is reported.
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventManagerTest, UnregisterRemovesTheLastOccurrenceOnly) {
    EventHandler a = [&](const ScriptValue&) { calls.push_back("a"); };
    EventHandler b = [&](const ScriptValue&) { calls.push_back("b"); };
    env.events->RegisterEvent("k", a);
    env.events->RegisterEvent("k", b);
    env.events->RegisterEvent("k", a);
    // The chain is a, b, a here. Copies of one EventHandler count as the same handler, so the
    // manager can find a, and the search takes the one at the end, leaving a, b.
    env.events->UnregisterEvent("k", a);
    env.events->DispatchEvent("k");
    // Dropping the first "a" would have left b, a.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventManagerTest, RegisteringTwiceAndUnregisteringOnceLeavesOne) {
    int n = 0;
    EventHandler h = [&](const ScriptValue&) { ++n; };
    env.events->RegisterEvent(5, h);
    env.events->RegisterEvent(5, h);
    // The same handler may be registered more than once and then runs once per registration. An
    // unregister call takes away a single registration, so the count goes from 2 to 1.
    env.events->UnregisterEvent(5, h);
    EXPECT_EQ(env.events->HandlerCount(5), 1u);
    env.events->DispatchEvent(5);
    EXPECT_EQ(n, 1);

    env.events->UnregisterEvent(5, h);
    EXPECT_EQ(env.events->HandlerCount(5), 0u);
    // Unknown keys and handlers that are not registered change nothing.
    EventHandler other = [](const ScriptValue&) {};
    // Registered afresh so that the calls below have something they could wrongly remove: a
    // different handler under a known key, a known handler under another number, and a string key
    // that was never used.
    env.events->RegisterEvent(5, h);
    env.events->UnregisterEvent(5, other);
    env.events->UnregisterEvent(6, h);
    env.events->UnregisterEvent("never", h);
    EXPECT_EQ(env.events->HandlerCount(5), 1u);
}

TEST_F(EventManagerTest, ClearKeepsNameKeyedHandlers) {
    int byId = 0, byName = 0;
    env.events->RegisterEvent(3, [&](const ScriptValue&) { ++byId; });
    env.events->RegisterEvent("s", [&](const ScriptValue&) { ++byName; });
    // Clear drops the handlers under numeric keys only. Code that registers under a name has to
    // unregister by itself.
    env.events->Clear();
    env.events->DispatchEvent(3);
    env.events->DispatchEvent("s");
    EXPECT_EQ(byId, 0);
    EXPECT_EQ(byName, 1);
}

TEST_F(EventManagerTest, AHandlerChangingTheChainAffectsOnlyLaterDispatches) {
    EventHandler late = [&](const ScriptValue&) { calls.push_back("late"); };
    EventHandler second = [&](const ScriptValue&) { calls.push_back("second"); };
    // The chain is first, second when the dispatch starts and first, late once this handler has
    // run. The running dispatch keeps to the chain it started with, so second is still called and
    // late is not.
    EventHandler first = [&](const ScriptValue&) {
        calls.push_back("first");
        env.events->RegisterEvent("k", late);
        env.events->UnregisterEvent("k", second);
    };
    env.events->RegisterEvent("k", first);
    env.events->RegisterEvent("k", second);
    env.events->DispatchEvent("k");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    // Taken out before the second dispatch, since it would otherwise register late once more. Only
    // late is left in the chain.
    env.events->UnregisterEvent("k", first);
    env.events->DispatchEvent("k");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST_F(EventManagerTest, AHandlerExceptionReachesTheDirectCaller) {
    int after = 0;
    env.events->RegisterEvent(
        1, [](const ScriptValue&) { throw std::runtime_error("handler failed"); });
    env.events->RegisterEvent(1, [&](const ScriptValue&) { ++after; });
    // A direct dispatch does not catch what a handler throws. The exception also cuts the chain
    // short, so the handler registered after the failing one is not called.
    EXPECT_THROW(env.events->DispatchEvent(1), std::runtime_error);
    EXPECT_EQ(after, 0);
}

TEST_F(EventManagerTest, WorkerDispatchesArriveNextFrameInOrderAfterLaterRegistrations) {
    InstallScriptDispatcher();
    env.Frames(1);
    std::thread worker([&] {
        EXPECT_FALSE(env.events->IsMainThread());
        env.events->DispatchEvent(1, 10);
        env.events->DispatchEvent("two", std::string("t"));
        env.events->DispatchEvent(3, true);
    });
    // The join comes before the count, so all three events are in the queue and no other thread
    // touches the manager while the handlers are registered below.
    worker.join();
    EXPECT_EQ(env.events->QueuedCount(), 3u);
    EXPECT_TRUE(ScriptSeen().empty());

    // Registered after the events were queued, before they are delivered.
    std::vector<std::thread::id> threads;
    auto record = [&](std::string label) {
        // The label is captured by value because the parameter is gone once record returns, while
        // the handler runs later. The vector of thread ids is captured by reference and must
        // outlive the frame below.
        return [&, label](const ScriptValue&) {
            calls.push_back(label);
            threads.push_back(std::this_thread::get_id());
        };
    };
    env.events->RegisterEvent(1, record("h1"));
    env.events->RegisterEvent("two", record("h2"));
    env.events->RegisterEvent(3, record("h3"));

    env.Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"h1", "h2", "h3"}));
    // The handlers must run on the thread that steps the frames, not on the one that dispatched.
    // The loop cannot pass by being empty, as record fills calls and threads together and calls
    // was found to have three entries.
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(ScriptSeen(), (std::vector<std::string>{"1=10", "two=t", "3=true"}));
    EXPECT_EQ(env.events->QueuedCount(), 0u);
}

TEST_F(EventManagerTest, AQueuedEventThatThrowsLeavesTheRestForTheNextFrame) {
    enginetest::LogCapture log;
    env.Frames(1);
    env.events->RegisterEvent(2, [](const ScriptValue&) { throw std::runtime_error("bad event"); });
    env.events->RegisterEvent(1, [&](const ScriptValue&) { calls.push_back("1"); });
    env.events->RegisterEvent(3, [&](const ScriptValue&) { calls.push_back("3"); });
    std::thread worker([&] {
        env.events->DispatchEvent(1);
        env.events->DispatchEvent(2);
        env.events->DispatchEvent(3);
    });
    worker.join();

    env.Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"1"}));
    bool reported = false;
    // Only part of the message is searched for, so the test does not depend on what else the log
    // line contains.
    for (const auto& m : log.Errors())
        reported = reported || m.find("bad event") != std::string::npos;
    EXPECT_TRUE(reported);

    env.Frames(1);
    // The first frame delivers 1 and stops at 2; the second delivers 3. Event 2 is therefore
    // dropped when it throws: if it were tried again, it would throw again and 3 would not get
    // through.
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "3"}));
}

TEST_F(EventManagerTest, ParametersReachTheScriptsAsLuaValues) {
    InstallScriptDispatcher();
    vm.Run(R"(
        function EVTM.dispatch(key, param)
            local shown
            if type(param) == "table" then
                shown = "table:" .. table.concat(param, ",")
            else
                shown = type(param) .. ":" .. tostring(param)
            end
            seen[#seen + 1] = shown
        end
    )");
    struct Case {
        ScriptValue param;
        std::string expected;
    };
    // Bytes arrive as a Lua string and a list as a table with elements from index 1, which is why
    // table.concat can join 1, "x" and 2.5.
    const std::vector<Case> cases = {
        {ScriptValue(), "nil:nil"},
        {ScriptValue(true), "boolean:true"},
        {ScriptValue(12), "number:12"},
        {ScriptValue(0.5), "number:0.5"},
        {ScriptValue(std::string("text")), "string:text"},
        {ScriptValue(base::Bytes{'a', 'b'}), "string:ab"},
        {ScriptValue(ScriptValue::List{1, "x", 2.5}), "table:1,x,2.5"},
    };
    for (const auto& c : cases) env.events->DispatchEvent("p", c.param);
    auto seen = ScriptSeen();
    // Stops the test here on a wrong count, because the loop below indexes seen by the position in
    // cases.
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << i;
    // Bytes keep every byte.
    vm.Run("function EVTM.dispatch(k, p) byteCount = #p end");
    // The zeros matter: a conversion that treated the bytes as a zero-terminated string would stop
    // after the first one and give a length of 1 instead of 4.
    env.events->DispatchEvent(9, ScriptValue(base::Bytes{1, 0, 2, 0}));
    EXPECT_EQ(vm.lua.Get<int>("byteCount"), 4);
}

TEST_F(EventManagerTest, ScriptsRegisterDispatchAndUnregisterThroughTheBinding) {
    InstallScriptDispatcher();
    vm.lua.Set("evtm", env.events);
    // The binding must recognise onScore as the function registered earlier, or the unregister
    // call would remove nothing. After it, the dispatches of 6 and of no value reach EVTM.dispatch
    // only, so got has two entries while seen has four. IsMainThread is read with a dot, as a
    // property and not as a method call.
    vm.Run(R"(
        got = {}
        function onScore(p) got[#got + 1] = "score " .. tostring(p) end
        function onName(p) got[#got + 1] = "name " .. tostring(p.v) end
        evtm:RegisterEvent(100, onScore)
        evtm:RegisterEvent("hello", onName)
        evtm:DispatchEvent(100, 5)
        evtm:DispatchEvent("hello", { v = "w" })
        evtm:UnregisterEvent(100, onScore)
        evtm:DispatchEvent(100, 6)
        evtm:DispatchEvent(100)
        onMain = evtm.IsMainThread
    )");
    EXPECT_EQ(vm.lua.Get<std::vector<std::string>>("got"),
              (std::vector<std::string>{"score 5", "name w"}));
    const auto seen = ScriptSeen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "100=5");
    // A prefix test: tostring of a table adds an address that differs from run to run, so only the
    // start of the text can be compared.
    EXPECT_EQ(seen[1].rfind("hello=table", 0), 0u) << seen[1];
    EXPECT_EQ(seen[2], "100=6");
    EXPECT_EQ(seen[3], "100=nil");
    EXPECT_EQ(env.events->HandlerCount(100), 0u);
    EXPECT_EQ(env.events->HandlerCount("hello"), 1u);
    EXPECT_TRUE(vm.lua.Get<bool>("onMain"));

    // A table dispatched by a script reaches shell handlers as a reference to the same table.
    ScriptValue received;
    env.events->RegisterEvent("fromLua", [&](const ScriptValue& p) { received = p; });
    vm.Run("sent = { 1 } evtm:DispatchEvent('fromLua', sent)");
    // Get gives a pointer that is null when the value holds another type, so this has to stop the
    // test before the next line dereferences it.
    ASSERT_NE(received.Get<bridge::LuaRef>(), nullptr);
    EXPECT_TRUE(*received.Get<bridge::LuaRef>() == vm.lua.Get<bridge::LuaRef>("sent"));
}

TEST_F(EventManagerTest, AScriptHandlerOfADisposedVmIsInert) {
    vm.lua.Set("evtm", env.events);
    vm.Run("n = 0 evtm:RegisterEvent('e', function() n = n + 1 end)");
    env.events->DispatchEvent("e");
    EXPECT_EQ(vm.lua.Get<int>("n"), 1);
    vm.lua.Dispose();
    // Opened after Dispose, so only what the dispatch itself logs can make the check below fail.
    enginetest::LogCapture log;
    EXPECT_NO_THROW(env.events->DispatchEvent("e"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventManagerTest, TheScriptDispatcherIsFoundThroughTheLuaManager) {
    // Without a handed-in VM the manager asks the registry's Lua manager, registered later.
    auto* luaManager =
        shell::AppFacade::Instance().AddManager<shell::LuaManager>(shell::ManagerName::Lua);
    ASSERT_NE(luaManager, nullptr);
    luaManager->InitStart();
    ASSERT_NE(luaManager->lua(), nullptr);
    // The numeric key is added to seen, so one dispatch of 4 leaves exactly 4. A second delivery
    // would show as 8.
    luaManager->lua()->DoString("seen = 0 EVTM = { dispatch = function(k) seen = seen + k end }");
    env.Frames(1);
    env.events->DispatchEvent(4);
    EXPECT_EQ(luaManager->lua()->Get<int>("seen"), 4);
    // From here the Lua manager is still registered but has no VM. The dispatch must cope with
    // that as it does with no manager at all.
    luaManager->DestroyLua();
    EXPECT_NO_THROW(env.events->DispatchEvent(4));
    // The registry is reached through a static accessor, so the manager added here is taken out
    // again instead of being left registered.
    shell::AppFacade::Instance().RemoveManager(shell::ManagerName::Lua);
}

}  // namespace
