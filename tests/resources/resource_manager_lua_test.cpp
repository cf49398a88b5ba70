// The scripts' view of the resource and sound managers: loads by name and type, the handle's
// fields, the queue IDs and the file checks, and templates made into objects, called the way
// the scripts call them.

#include <string>

#include <gtest/gtest.h>

#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "resources/resource_manager.h"
#include "resources/resources_test_env.h"
#include "sound/sound_manager.h"

namespace {

// Runs in two script chunks with frames between them: the first starts the loads and notes the
// state at once, the second reads the same global handle after the load has had time to finish.
TEST(ResourceManagerLuaTest, ScriptsLoadAssetsAndReadHandles) {
    restest::ResourcesEnv res;
    // "Alpha" comes first, and the load without an asset name is expected to return it. The
    // capital A and the later request for "BETA" show that neither spelling has to match in case.
    res.WriteBundle("ui/panel.bundle", {{"Alpha", "text", "first"}, {"beta", "text", "second"}});
    auto* resources =
        res.env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
    auto* sound = res.env.facade().AddManager<shell::SoundManager>(shell::ManagerName::Sound);
    res.env.Frames();
    bridge::LuaState& lua = res.env.StartVm();
    lua.Globals().Set("rm", resources);
    lua.Globals().Set("sm", sound);
    lua.DoString(R"(
        first = rm:LoadAsset("UI/Panel").text
        typed = rm:LoadAsset("ui/panel", "BETA", "TextAsset").text
        wrongType = rm:LoadAsset("ui/panel", "beta", "Texture2D")
        handle = rm:LoadAssetAsync("ui/panel", "beta")
        startDone = handle.isDone
        queued1 = rm:LoadAssetAsyncInQueue("ui/panel")
        queued2 = rm:LoadAssetAsyncInQueue("ui/panel")
        exists = rm:FileExists("ui/panel")
        sm:SetEffectVolume(0)
        effect = sm.effectVolume
    )");
    // This refers to the live globals table, so it also sees the values that the second chunk sets
    // later.
    auto g = lua.Globals();
    EXPECT_EQ(g.Get<std::string>("first"), "first");
    EXPECT_EQ(g.Get<std::string>("typed"), "second");
    EXPECT_TRUE(lua.DoString<bool>("return wrongType == nil"));
    EXPECT_FALSE(g.Get<bool>("startDone"));
    // Both requests name the same bundle and still get an ID each, the second one higher by one.
    EXPECT_EQ(g.Get<int>("queued2"), g.Get<int>("queued1") + 1);
    EXPECT_TRUE(g.Get<bool>("exists"));
    // The script set the volume to 0 but reads back kVolumeFloor, so the setter clamps from below.
    EXPECT_FLOAT_EQ(g.Get<float>("effect"), shell::SoundManager::kVolumeFloor);
    // Steps res.env and not res: the registered manager already drives the loaders in each frame,
    // and ResourcesEnv::Frame would update them a second time.
    res.env.Frames(4);
    lua.DoString(R"(
        done = handle.isDone
        text = handle.resource.text
        err = handle.error
        progress = handle.progress
        id = handle.taskID
    )");
    EXPECT_TRUE(g.Get<bool>("done"));
    EXPECT_EQ(g.Get<std::string>("text"), "second");
    EXPECT_EQ(g.Get<std::string>("err"), "");
    EXPECT_FLOAT_EQ(g.Get<float>("progress"), 1.0f);
    EXPECT_GE(g.Get<int>("id"), 0);
}

TEST(ResourceManagerLuaTest, ALoadedTemplateIsInstantiatedUnderAParent) {
    restest::ResourcesEnv res;
    res.WriteBundle("ui/window.bundle",
                    {{"Window", "template", R"({"name":"Window","children":[{"name":"Title"}]})"}});
    auto* resources =
        res.env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
    res.env.Frames();
    bridge::LuaState& lua = res.env.StartVm();
    lua.Globals().Set("rm", resources);
    // The template, parent and copy are locals; only the values checked below are made global,
    // because that is where the test reads them.
    lua.DoString(R"(
        local template = rm:LoadAsset("ui/window", "Window", "GameObject")
        local parent = GameObject.new("Parent")
        local made = Object.Instantiate(template, parent.transform)
        madeName = made.name
        madeParent = made.transform.parent.gameObject.name
        hasTitle = made.transform:Find("Title") ~= nil
        -- A second copy is a new object.
        different = Object.Instantiate(template) ~= made
    )");
    auto g = lua.Globals();
    EXPECT_EQ(g.Get<std::string>("madeParent"), "Parent");
    // Looks for the template's name inside the copy's name, so a copy may carry an addition to it.
    EXPECT_NE(g.Get<std::string>("madeName").find("Window"), std::string::npos);
    // The child from the template's JSON must be there, which shows that the whole tree was copied
    // and not just the root.
    EXPECT_TRUE(g.Get<bool>("hasTitle"));
    EXPECT_TRUE(g.Get<bool>("different"));
}

}  // namespace
