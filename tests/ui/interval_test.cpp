// The interval component through the timer manager, as the scripts use it: a function called
// every interval as many times as asked, replaced by the next Interval, stopped by Kill and by
// the component's destruction.

#include <gtest/gtest.h>

#include "core/app_facade.h"
#include "core/timer_manager.h"
#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "ui/tweens/tween_components.h"
#include "ui/tweens/ui_interval.h"

namespace {

class IntervalTest : public ::testing::Test {
  protected:
    IntervalTest() {
        shell::TweenComponents::Register();
        shell::AppFacade::Instance().AddManager<shell::TimerManager>(shell::ManagerName::Timer);
        bridge::LuaState& lua = world.StartLua();
        go = engine::SceneObject::Create("Ticker");
        go->AddComponent<shell::UIInterval>();
        lua.Set("go", go);
        lua.DoString(R"(
            a, b = 0, 0
            iv = go:GetComponent("UIInterval")
        )");
    }
    int Get(const char* name) { return world.lua().Get<int>(name); }

    scriptingtest::World world;
    engine::SceneObject* go = nullptr;
};

TEST_F(IntervalTest, CallsTheFunctionRepeatTimesEveryInterval) {
    world.lua().DoString(R"(
        returned = iv:Interval(0.2, function() a = a + 1 end, 3) ~= nil
        none = iv:Interval(0.2, nil, 3) == nil
    )");
    EXPECT_TRUE(world.lua().Get<bool>("returned"));
    // Without a function nothing is scheduled, and the one before stays.
    EXPECT_TRUE(world.lua().Get<bool>("none"));
    world.Frames(30);
    EXPECT_EQ(Get("a"), 3);
}

TEST_F(IntervalTest, ANewIntervalReplacesTheOldAndKillAndDestroyStopIt) {
    world.lua().DoString(R"(iv:Interval(0.1, function() a = a + 1 end, 100))");
    world.Frames(5);
    const int aAfter = Get("a");
    EXPECT_GT(aAfter, 0);
    world.lua().DoString(R"(iv:Interval(0.1, function() b = b + 1 end, 100))");
    world.Frames(5);
    EXPECT_EQ(Get("a"), aAfter);
    EXPECT_GT(Get("b"), 0);
    world.lua().DoString("iv:Kill()");
    const int bAfter = Get("b");
    world.Frames(5);
    EXPECT_EQ(Get("b"), bAfter);
    world.lua().DoString(R"(iv:Interval(0.1, function() b = b + 1 end, 100))");
    world.Frames(3);
    engine::Object::Destroy(go);
    world.Frames(1);
    const int bDestroyed = Get("b");
    world.Frames(5);
    EXPECT_EQ(Get("b"), bDestroyed);
}

}  // namespace
