// The memory report: a bundle tree loaded and released leaves nothing but the manifest; a
// reference kept on purpose is named as a leak with who holds it; the scripts' engine objects,
// routines and timers are counted by class and owner.

#include "diagnostics/memory_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/manager_name.h"
#include "core/timer_manager.h"
#include "engine/gui_recorder.h"
#include "engine/routine.h"
#include "resources/resource_view.h"
#include "resources/resources_test_env.h"

namespace {

using restest::ResourcesEnv;
using shell::BundleManager;
using shell::MemoryReport;

// Yields every frame and never finishes, so it is sure to be still running when a report counts
// the routines.
engine::Routine Forever() {
    for (;;) co_await engine::NextFrame{};
}

// Gives each test a fresh environment with four small bundles: a three-step dependency chain and
// one bundle that stands alone, so references held through dependents can be told apart from
// direct loads.
class MemoryReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* b : {"ui/shop.bundle", "ui/common.bundle", "ui/atlas.bundle", "x.bundle"})
            res.WriteBundle(b, {{"one"}, {"two"}});
        // shop -> common -> atlas; x alone.
        res.WriteManifest({{"ui/shop.bundle", {"ui/common.bundle"}},
                           {"ui/common.bundle", {"ui/atlas.bundle"}},
                           {"ui/atlas.bundle", {}},
                           {"x.bundle", {}}});
        // Has to follow the writing of the files, since Init reads the manifest from them; without
        // a manifest the tests would have no dependencies to follow.
        BundleManager::Init("data");
        ASSERT_NE(BundleManager::manifest(), nullptr);
    }

    // The pointer leads into r.bundles, so the report must outlive it and stay unchanged. Gives
    // null for a path that is not in the report.
    static const MemoryReport::Bundle* Find(const MemoryReport& r, const std::string& path) {
        for (const auto& b : r.bundles)
            if (b.path == path) return &b;
        return nullptr;
    }

    ResourcesEnv res;
};

TEST_F(MemoryReportTest, ALoadedTreeShowsWhoHoldsWhatAndReleasedItLeavesNoLeak) {
    // One direct load of shop also brings in common and, through it, atlas.
    auto shop = shell::AssetManager::Load("ui/shop.bundle", "one");
    ASSERT_NE(shop, nullptr);
    BundleManager::LoadTask("ui/common.bundle");  // a second, direct holder of common

    MemoryReport live = MemoryReport::Take(false);
    const auto* s = Find(live, "ui/shop.bundle");
    const auto* c = Find(live, "ui/common.bundle");
    const auto* a = Find(live, "ui/atlas.bundle");
    const auto* m = Find(live, "data");
    // Stops the test here if a bundle is missing, before the null pointer is used.
    ASSERT_TRUE(s && c && a && m);
    EXPECT_EQ(s->references, 1);
    EXPECT_EQ(s->direct, 1);
    EXPECT_EQ(s->assetsAlive, 1u);
    // One reference comes from shop as a dependent and one from the direct load above.
    EXPECT_EQ(c->references, 2);
    EXPECT_EQ(c->dependents, std::vector<std::string>{"ui/shop.bundle"});
    EXPECT_EQ(c->direct, 1);
    // Common is listed once although it was loaded twice, and atlas has no direct load of its own.
    EXPECT_EQ(a->dependents, std::vector<std::string>{"ui/common.bundle"});
    EXPECT_EQ(a->direct, 0);
    // The manifest is in the report but marked as such, which is how the leak list at the end can
    // be empty while it stays loaded.
    EXPECT_TRUE(m->manifest);
    EXPECT_EQ(m->direct, 0);
    const auto lines = live.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  ui/common.bundle: 2 references, held by ui/shop.bundle, 1 direct load; "
                        "0 assets alive"),
              lines.end())
        << ::testing::PrintToString(lines);

    // Gives back both loads: shop's release takes common from 2 references to 1, the second call
    // takes it to 0, and atlas goes with it.
    BundleManager::UnloadAssetBundles("ui/shop.bundle");
    BundleManager::UnloadAssetBundles("ui/common.bundle");
    const auto leaks = MemoryReport::Take(false).LeakLines();
    EXPECT_TRUE(leaks.empty()) << ::testing::PrintToString(leaks);
}

TEST_F(MemoryReportTest, AReferenceKeptOnPurposeIsNamedAsALeakWithItsHolder) {
    BundleManager::LoadTask("ui/shop.bundle");
    BundleManager::LoadTask("x.bundle");
    // Two loads against one unload leave x.bundle with 1 reference. Shop's load is balanced, so
    // neither it nor its dependencies may appear among the leaks.
    BundleManager::LoadTask("x.bundle");
    BundleManager::UnloadAssetBundles("ui/shop.bundle");
    BundleManager::UnloadAssetBundles("x.bundle");  // one of the two given back

    const auto leaks = MemoryReport::Take(false).LeakLines();
    EXPECT_EQ(leaks, std::vector<std::string>{
                         "bundle x.bundle: 1 reference held by 1 direct load; 0 assets alive"});
}

TEST_F(MemoryReportTest, ALeakedBundleNamesTheDependenciesItHolds) {
    // Never unloaded, so the whole chain stays. Each line names its immediate holder, which lets a
    // reader walk from atlas up to shop, where the direct load is. The returned asset is dropped
    // here, yet it still counts as alive.
    shell::AssetManager::Load("ui/shop.bundle", "two");
    const auto leaks = MemoryReport::Take(false).LeakLines();
    EXPECT_EQ(leaks,
              (std::vector<std::string>{
                  "bundle ui/atlas.bundle: 1 reference held by ui/common.bundle; 0 assets alive",
                  "bundle ui/common.bundle: 1 reference held by ui/shop.bundle; 0 assets alive",
                  "bundle ui/shop.bundle: 1 reference held by 1 direct load; 1 asset alive"}));
}

TEST_F(MemoryReportTest, TheScriptsObjectsRoutinesAndTimersAreCountedByClassAndOwner) {
    bridge::LuaState& lua = res.env.StartVm();
    auto* timers =
        shell::AppFacade::Instance().AddManager<shell::TimerManager>(shell::ManagerName::Timer);
    lua.Set("timers", timers);
    // The global table keeps both objects reachable, and finding GameManager twice must still
    // count as one GameObject. The long wait keeps the coroutine pending while the report is
    // taken. The @ in the chunk name makes Lua treat the rest as a file name.
    lua.DoString<void>(
        "held = { GameObject.Find('GameManager'), GameObject.Find('GameManager').transform }\n"
        "local function tick() end\n"
        "timers:SetInterval(tick, 1, 0)\n"
        "timers:SetInterval(tick, 2, 0)\n"
        "coroutine.start(function() coroutine.wait(100) end)\n",
        "@Shop.lua");
    // Started from C++ on the Lua manager, so it is counted under that component and not among the
    // script routines.
    res.env.Lua()->StartRoutine(Forever());
    res.env.Frames(1);

    MemoryReport r = MemoryReport::Take(true);
    EXPECT_EQ(r.luaObjects["GameObject"], 1u) << ::testing::PrintToString(r.luaObjects);
    EXPECT_EQ(r.luaObjects["Transform"], 1u) << ::testing::PrintToString(r.luaObjects);
    EXPECT_EQ(r.luaObjects["TimerManager"], 1u) << ::testing::PrintToString(r.luaObjects);
    EXPECT_EQ(r.timers, (std::map<std::string, std::size_t>{{"Shop.lua:2", 2}}));
    EXPECT_EQ(r.scriptRoutines, 1u);
    EXPECT_EQ(r.routines["LuaManager of 'GameManager'"], 1u)
        << ::testing::PrintToString(r.routines);

    // What the collector can take is not counted once it has run.
    lua.DoString<void>("held = nil timers = nil");
    // With both globals cleared nothing in the script refers to the objects any more, so even the
    // timer manager drops out of the Lua counts.
    EXPECT_TRUE(MemoryReport::Take(true).luaObjects.empty());
}

TEST_F(MemoryReportTest, TheResourceViewShowsTheLiveReportOnRequest) {
    auto* view = res.env.host->AddComponent<shell::ResourceView>();
    BundleManager::LoadTask("x.bundle");
    auto& gui = res.env.runtime->Gui();
    res.env.Frames(1);
    const std::string line = "  x.bundle: 1 reference, held by 1 direct load; 0 assets alive";
    // A frame has been drawn by now, so this shows that the report stays hidden until it is asked
    // for.
    EXPECT_FALSE(gui.Drew(line));
    gui.QueueClick(std::string("内存占用"));
    res.env.Frames(3);
    EXPECT_TRUE(view->ShowReport());
    EXPECT_TRUE(gui.Drew(line));
    // Refreshed once a second, not every frame.
    BundleManager::UnloadAssetBundles("x.bundle");
    // A single frame after the unload the view still draws the old text, which shows that it keeps
    // a report between refreshes.
    res.env.Frames(1);
    EXPECT_TRUE(gui.Drew(line));
    // The division gives the frames in one interval; the cast rounds down, and the extra frame
    // carries the time past the refresh.
    res.env.Frames(
        static_cast<int>(shell::ResourceView::kReportInterval / testsupport::ShellWorld::kDt) + 1);
    EXPECT_FALSE(gui.Drew(line));
}

}  // namespace
