// The resource manager's scene loading (at once or through the engine's asynchronous load,
// replacing or added) and its file checks, which add the bundle suffix.

#include <gtest/gtest.h>

#include "core/app_const.h"
#include "core/core_test_env.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "resources/resource_manager.h"

namespace {

using coretest::ShellEnv;

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.WriteScene("one", coretest::SceneWithObject("OneRoot"));
        env.WriteScene("two", coretest::SceneWithObject("TwoRoot"));
        resources = env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        env.Frames();
    }
    engine::SceneManager& Scenes() { return env.runtime->Scenes(); }

    ShellEnv env;
    shell::ResourceManager* resources = nullptr;
};

TEST_F(ResourceManagerTest, ASceneLoadedAtOnceReplacesOrJoinsTheOpenScenes) {
    auto first = resources->StartRoutine(resources->LoadSceneAsync("one", false));
    EXPECT_TRUE(first.IsDone());
    auto second = resources->StartRoutine(resources->LoadSceneAsync("two", true));
    EXPECT_TRUE(second.IsDone());
    ASSERT_EQ(Scenes().SceneCount(), 2u);
    EXPECT_EQ(Scenes().GetSceneAt(0)->Name(), "one");
    EXPECT_EQ(Scenes().GetSceneAt(1)->Name(), "two");
}

TEST_F(ResourceManagerTest, AnAsynchronousLoadEndsTheRoutineOnlyWhenTheSceneIsIn) {
    auto routine = resources->StartRoutine(resources->LoadSceneAsync("one", false, true));
    EXPECT_TRUE(routine.IsRunning());
    EXPECT_EQ(Scenes().GetSceneByName("one"), nullptr);
    for (int i = 0; i < 10 && routine.IsRunning(); ++i) env.Frames();
    EXPECT_TRUE(routine.IsDone());
    EXPECT_FALSE(routine.Failed());
    EXPECT_NE(Scenes().GetSceneByName("one"), nullptr);
}

TEST_F(ResourceManagerTest, FileChecksAddTheBundleSuffixAndReadsTakeThePathAsGiven) {
    env.WritePackageFile(std::string("assets/data/ui/panel") + shell::AppConst::ExtName, "bundle");
    env.WritePackageFile("assets/data/res/note.txt", "\xEF\xBB\xBFhello");
    EXPECT_TRUE(resources->FileExists("ui/panel"));
    EXPECT_FALSE(resources->FileExists(std::string("ui/panel") + shell::AppConst::ExtName));
    EXPECT_EQ(resources->GetFileSize("res/note.txt"), 8);
    EXPECT_EQ(resources->LoadText("res/note.txt"), "hello");
    auto bytes = resources->LoadData("res/note.txt");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 8u);
    EXPECT_FALSE(resources->LoadData("res/missing.txt").has_value());
}

}  // namespace
