// The resource manager: scene loading (from a scene bundle or built into the package, at once or
// asynchronously), real bundle paths, the one-at-a-time queue and its events, the file checks,
// the manifest, releases and the debug overlay.

#include <gtest/gtest.h>

#include "core/event_manager.h"
#include "core/game_manager.h"
#include "engine/asset_bundle.h"
#include "engine/engine_test_util.h"
#include "engine/gui_recorder.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/text_asset.h"
#include "engine/time.h"
#include "resources/resource_manager.h"
#include "resources/resource_view.h"
#include "resources/resources_test_env.h"
#include "support/shell/shell_world.h"

namespace {

using testsupport::ShellWorld;

// Runs against a plain shell world with two scenes in its package and no manifest, so scene loads
// here take the built-in path and not a bundle.
class ResourceManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.WriteScene("one", testsupport::SceneWithObject("OneRoot"));
        env.WriteScene("two", testsupport::SceneWithObject("TwoRoot"));
        resources = env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        // Lets the new manager run through a frame step before a test uses it.
        env.Frames();
    }
    engine::SceneManager& Scenes() { return env.runtime->Scenes(); }

    ShellWorld env;
    // Set from AddManager in SetUp; the fixture does not delete it.
    shell::ResourceManager* resources = nullptr;
};

TEST_F(ResourceManagerTest, ASceneLoadedAtOnceReplacesOrJoinsTheOpenScenes) {
    // The second argument chooses between replacing the open scenes (false) and joining them
    // (true); the third, left out here, asks for an asynchronous load. Without it the routine runs
    // to its end inside StartRoutine, so it is done before any frame has passed.
    auto first = resources->StartRoutine(resources->LoadSceneAsync("one", false));
    EXPECT_TRUE(first.IsDone());
    auto second = resources->StartRoutine(resources->LoadSceneAsync("two", true));
    EXPECT_TRUE(second.IsDone());
    // Guards the two dereferences below. Two scenes, not three, also means that the first load
    // left nothing else open.
    ASSERT_EQ(Scenes().SceneCount(), 2u);
    EXPECT_EQ(Scenes().GetSceneAt(0)->Name(), "one");
    EXPECT_EQ(Scenes().GetSceneAt(1)->Name(), "two");
}

TEST_F(ResourceManagerTest, AnAsynchronousLoadEndsTheRoutineOnlyWhenTheSceneIsIn) {
    auto routine = resources->StartRoutine(resources->LoadSceneAsync("one", false, true));
    EXPECT_TRUE(routine.IsRunning());
    // Starting the routine must not make the scene visible yet; it has to stay absent while the
    // load is under way.
    EXPECT_EQ(Scenes().GetSceneByName("one"), nullptr);
    // The limit of ten frames turns a load that never ends into a failed check instead of a
    // hanging test.
    for (int i = 0; i < 10 && routine.IsRunning(); ++i) env.Frames();
    EXPECT_TRUE(routine.IsDone());
    EXPECT_FALSE(routine.Failed());
    EXPECT_NE(Scenes().GetSceneByName("one"), nullptr);
}

TEST_F(ResourceManagerTest, FileChecksAddTheBundleSuffixAndReadsTakeThePathAsGiven) {
    env.WritePackageFile(std::string("assets/data/ui/panel") + std::string(engine::kBundleSuffix),
                         "bundle");
    env.WritePackageFile("assets/data/res/note.txt", "\xEF\xBB\xBFhello");
    EXPECT_TRUE(resources->FileExists("ui/panel"));
    // The suffix is added again, so this looks for a name that ends in it twice.
    EXPECT_FALSE(
        resources->FileExists(std::string("ui/panel") + std::string(engine::kBundleSuffix)));
    // Eight bytes: three of the byte order mark and five of "hello". LoadText drops the mark, but
    // LoadData returns all eight, so a size from GetFileSize fits the raw data and not the text.
    EXPECT_EQ(resources->GetFileSize("res/note.txt"), 8);
    EXPECT_EQ(resources->LoadText("res/note.txt"), "hello");
    auto bytes = resources->LoadData("res/note.txt");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 8u);
    EXPECT_FALSE(resources->LoadData("res/missing.txt").has_value());
}

class ResourceManagerBundleTest : public ::testing::Test {
  protected:
    // The bundles and the manifest have to be on disk before Initialize reads "data". The panel
    // depends on the base bundle, so loading the panel brings in both; the sfx bundles are not in
    // the manifest at all.
    void SetUp() override {
        res.WriteBundle("ui/panel.bundle", {{"panel", "text", "P"}});
        res.WriteBundle("ui/base.bundle", {{"base", "text", "B"}});
        res.WriteBundle("sfx/one.bundle", {{"one", "text", "1"}});
        res.WriteBundle("sfx/two.bundle", {{"two", "text", "2"}});
        res.WriteBundle("sfx/three.bundle", {{"three", "text", "3"}});
        res.WriteManifest({{"ui/panel.bundle", {"ui/base.bundle"}}, {"ui/base.bundle", {}}});
        events = res.env.facade().AddManager<shell::EventManager>(shell::ManagerName::Event);
        resources =
            res.env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        res.env.Frames();
        resources->Initialize("data");
    }
    std::string TextOf(engine::Object* o) {
        auto* t = dynamic_cast<engine::TextAsset*>(o);
        return t ? std::string(t->Text()) : std::string("<none>");
    }

    restest::ResourcesEnv res;
    shell::EventManager* events = nullptr;
    shell::ResourceManager* resources = nullptr;
};

TEST_F(ResourceManagerBundleTest, InitializeReadsTheManifestBundle) {
    ASSERT_NE(shell::BundleManager::manifest(), nullptr);
    EXPECT_EQ(shell::BundleManager::GetDirectDependencies("ui/panel.bundle"),
              (std::vector<std::string>{"ui/base.bundle"}));
    // Initialize itself keeps one reference to the manifest bundle, which the counts in the other
    // tests build on.
    EXPECT_EQ(restest::ResourcesEnv::Refs("data"), 1);
    // Initializing again drops the cache (keeping the manifest it read) and reads it anew.
    resources->Initialize("data");
    // One entry is left, the manifest bundle read anew.
    EXPECT_EQ(shell::BundleManager::cacheCount(), 1u);
    EXPECT_NE(shell::BundleManager::manifest(), nullptr);
}

TEST_F(ResourceManagerBundleTest, MixedCaseAndSuffixPathsAddressOneBundle) {
    struct Case {
        std::string in, real;
    };
    // RealPath lowers the path and adds the suffix unless it is there already. The manifest bundle
    // "data" is the exception and stays without one in either spelling.
    for (const Case& c : std::vector<Case>{{"UI/Panel", "ui/panel.bundle"},
                                           {"ui/panel.bundle", "ui/panel.bundle"},
                                           {"Ui/PANEL.BUNDLE", "ui/panel.bundle"},
                                           {"DATA", "data"},
                                           {"Data", "data"}}) {
        EXPECT_EQ(shell::ResourceManager::RealPath(c.in), c.real) << c.in;
    }
    EXPECT_EQ(TextOf(resources->LoadAsset("UI/Panel")), "P");
    EXPECT_EQ(TextOf(resources->LoadAsset("ui/panel.bundle", "PANEL")), "P");
    // Two loads under two spellings give two references on one cache entry; keys that kept the
    // caller's case would have split them.
    EXPECT_EQ(restest::ResourcesEnv::Refs("ui/panel.bundle"), 2);
    EXPECT_EQ(shell::BundleManager::cacheCount(), 3u);  // data, base, panel
    // An explicit load of the manifest adds to the reference held since Initialize, from 1 to 2.
    EXPECT_NE(resources->LoadAsset("DaTa", "AssetBundleManifest"), nullptr);
    EXPECT_EQ(restest::ResourcesEnv::Refs("data"), 2);

    // In editor mode the rule turns round: the suffix is cut off instead of added. The flag is
    // static, so it is reset below before other tests run.
    shell::LoadManager::loadFromEditor = true;
    EXPECT_EQ(shell::ResourceManager::RealPath("UI/Panel.bundle"), "ui/panel");
    EXPECT_EQ(shell::ResourceManager::RealPath("UI/Panel"), "ui/panel");
    shell::LoadManager::loadFromEditor = false;
}

TEST_F(ResourceManagerBundleTest, QueuedLoadsCompleteInOrderOneEventPerFrame) {
    struct Seen {
        std::int64_t frame;
        std::string event;
        std::string text;
    };
    std::vector<Seen> seen;
    // The counter is static and may already have been advanced by other tests, so the expected IDs
    // are counted from its present value.
    const std::int32_t first = shell::ResourceManager::NextRequestID;
    std::vector<std::int32_t> ids;
    // The middle path has no bundle, to show that a failed load neither blocks the queue nor loses
    // its event.
    for (const char* p : {"sfx/one", "sfx/missing", "sfx/three"})
        ids.push_back(resources->LoadAssetAsyncInQueue(p));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{first, first + 1, first + 2}));
    for (std::int32_t id : ids) {
        const std::string name = "COMMON_LOAD_FINISH" + std::to_string(id);
        // The name is captured by value because the loop variable is gone by the time the event
        // fires, while seen outlives the frames that run below. Listeners are added before any
        // frame is stepped, so no event can pass unheard.
        events->AddEventListener(name, [&, name](const shell::ScriptValue& v) {
            std::string text = "<none>";
            if (auto* h = v.GetObject<engine::Handle<engine::Object>>()) text = TextOf(h->Get());
            seen.push_back({engine::Time::FrameCount(), name, text});
        });
    }
    for (int i = 0; i < 30 && seen.size() < 3; ++i) res.env.Frames();
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i].event, "COMMON_LOAD_FINISH" + std::to_string(ids[i]));
    EXPECT_EQ(seen[0].text, "1");
    EXPECT_EQ(seen[1].text, "<none>") << "a missing bundle still completes, without a resource";
    EXPECT_EQ(seen[2].text, "3");
    // Strictly less, so no two completions may share a frame.
    EXPECT_LT(seen[0].frame, seen[1].frame);
    EXPECT_LT(seen[1].frame, seen[2].frame);
    // Further frames must not bring a repeated event.
    res.env.Frames(3);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ResourceManagerBundleTest, ReleasesNeedTheStoredPathAndClearDropsEverything) {
    auto h = resources->LoadAssetAsync("ui/panel");
    for (int i = 0; i < 10 && !h->isDone(); ++i) res.env.Frames();
    ASSERT_EQ(TextOf(h->resource()), "P");
    resources->ClearAssetBundles("ui/panel");  // without the suffix: releases nothing
    EXPECT_EQ(restest::ResourcesEnv::Refs("ui/panel.bundle"), 1);
    // The panel's only reference goes, and with it the one it held on its dependency, so both
    // counts drop to 0. Refs also answers 0 when a bundle has no cache entry.
    resources->ClearAssetBundles("ui/panel.bundle");
    EXPECT_EQ(restest::ResourcesEnv::Refs("ui/panel.bundle"), 0);
    EXPECT_EQ(restest::ResourcesEnv::Refs("ui/base.bundle"), 0);
    // The handle object lives on, but its resource was unloaded with the bundle and reads as null.
    EXPECT_EQ(h->resource(), nullptr);

    // An engine handle follows the object without keeping it alive, so it turns false once Clear
    // has unloaded the bundle.
    engine::Handle<engine::Object> kept(resources->LoadAsset("sfx/two"));
    resources->Clear();
    EXPECT_FALSE(kept);
    EXPECT_EQ(shell::BundleManager::cacheCount(), 0u);
}

TEST_F(ResourceManagerBundleTest, FileExistsAppendsTheSuffixEvenWhenItIsThere) {
    EXPECT_TRUE(resources->FileExists("ui/panel"));
    EXPECT_FALSE(resources->FileExists("ui/panel.bundle"));
    // Puts a file with the doubled suffix in place, which is exactly the name that a request for
    // "ui/panel.bundle" leads to.
    res.WriteRaw("ui/panel.bundle.bundle", "x", restest::Where::Data);
    EXPECT_TRUE(resources->FileExists("ui/panel.bundle"));
}

TEST_F(ResourceManagerBundleTest, ScenesLoadFromTheirBundleOrFromThePackage) {
    // The file name is lower case although the scene is requested as "Battle", so the lookup on
    // disk has to ignore case.
    res.WriteBundle("scenes/assetbundle/battle.scene.bundle",
                    {{"Battle", "scene", testsupport::SceneWithObject("FromBundle")}});
    // No bundle is written for this scene, so its load has to fall back to the scene in the
    // package.
    res.env.WriteScene("login", testsupport::SceneWithObject("FromPackage"));
    enginetest::LogCapture log;
    // Both modes go through the same steps. At once, the routine is already done and the frame
    // loops are skipped; otherwise the loops step until it ends.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "at once");
        // Replaces the open scenes, so in the second pass the objects of the first are cleared
        // before the scene comes in again.
        auto fromBundle =
            resources->StartRoutine(resources->LoadSceneAsync("Battle", false, async));
        for (int i = 0; i < 20 && fromBundle.IsRunning(); ++i) res.env.Frames();
        ASSERT_TRUE(fromBundle.IsDone());
        EXPECT_FALSE(fromBundle.Failed());
        EXPECT_NE(engine::SceneObject::Find("FromBundle"), nullptr);

        // Additive, so the object from the bundle scene must still be found afterwards.
        auto fromPackage = resources->StartRoutine(resources->LoadSceneAsync("login", true, async));
        for (int i = 0; i < 20 && fromPackage.IsRunning(); ++i) res.env.Frames();
        ASSERT_TRUE(fromPackage.IsDone());
        EXPECT_NE(engine::SceneObject::Find("FromPackage"), nullptr);
        EXPECT_NE(engine::SceneObject::Find("FromBundle"), nullptr)
            << "an additive load replaced the scene";
    }
    // The scene bundle stays loaded with the reference the first load took.
    EXPECT_EQ(restest::ResourcesEnv::Refs("scenes/assetbundle/Battle.scene.bundle"), 2);
    bool logged = false;
    // Searches for the exact line, since other messages may be logged as well. It names the scene
    // path without the bundle suffix.
    for (auto& m : log.Messages(engine::LogType::Log))
        logged = logged || m == "scenes/assetbundle/login.scene not Exists";
    EXPECT_TRUE(logged);
}

TEST_F(ResourceManagerBundleTest, TheResourceViewIsAddedOnceAndDrawsTheCounts) {
    res.env.facade().AddManager<shell::GameManager>(shell::ManagerName::Game);
    EXPECT_FALSE(resources->IsShowResourceView());
    resources->ShowResourceView(true);
    // The repeated call must find the existing view and not add a second component.
    resources->ShowResourceView(true);
    EXPECT_EQ(res.env.host->GetComponents<shell::ResourceView>().size(), 1u);
    EXPECT_TRUE(resources->IsShowResourceView());
    auto pending = resources->LoadAssetAsync("ui/panel");
    // Holds the panel's engine load open so that the counts stay put while the overlay is drawn.
    // The task is dereferenced without a check, which relies on LoadAssetAsync having created it
    // at once.
    shell::BundleManager::FindLoadTask("ui/panel.bundle")->request->SetAllowCompletion(false);
    res.env.Frames();
    auto& gui = res.env.runtime->Gui();
    // One pending asset load, two cached bundles and one bundle still loading: the base bundle has
    // finished, but the panel that needs it is held back.
    EXPECT_TRUE(gui.Drew("加载Asset\t\t1"));
    EXPECT_TRUE(gui.Drew("缓存Bundle\t2")) << "the manifest and base bundles";
    EXPECT_TRUE(gui.Drew("加载Bundle\t1"));
    gui.QueueClick(std::string("显示详细信息"));
    // The click is only queued, so frames have to run before the toggle is set and the detail
    // lines are drawn.
    res.env.Frames(1);
    res.env.Frames(1);
    auto* view = res.env.host->GetComponent<shell::ResourceView>();
    EXPECT_TRUE(view->ShowDetail());
    EXPECT_TRUE(gui.Drew("\tui/base.bundle(100%)")) << "the dependency tree of the pending load";
    // Releases the held load so that it does not stay blocked when the fixture is torn down.
    shell::BundleManager::FindLoadTask("ui/panel.bundle")->request->SetAllowCompletion(true);
    resources->ShowResourceView(false);
    EXPECT_FALSE(resources->IsShowResourceView());
    // Steps on after hiding, so the next check looks at a frame drawn without the view.
    res.env.Frames();
    EXPECT_FALSE(gui.Drew("显示详细信息"));
}

}  // namespace
