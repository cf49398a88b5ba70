// The asset loader: path completion, name matching, sharing of pending loads and their bundle
// references, progress, a synchronous load over a pending one, and the failures on the handle.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text_asset.h"
#include "resources/resources_test_env.h"

namespace {

using restest::ResourcesEnv;
using shell::AssetManager;
using shell::BundleManager;

std::string TextOf(engine::Object* o) {
    auto* t = dynamic_cast<engine::TextAsset*>(o);
    return t ? std::string(t->Text()) : std::string("<none>");
}

class AssetManagerTest : public ::testing::Test {
  protected:
    // The bundles and the manifest must be on disk before Init, which loads the manifest that
    // names the dependencies.
    void SetUp() override {
        res.WriteBundle("ui/panel.bundle",
                        {{"Alpha", "text", "first"}, {"beta", "text", "second"}});
        res.WriteBundle("ui/base.bundle", {{"base", "text", "b"}});
        res.WriteManifest({{"ui/panel.bundle", {"ui/base.bundle"}}, {"ui/base.bundle", {}}});
        BundleManager::Init("data");
    }
    // The limit of ten frames turns a load that never completes into a failure instead of a hang.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void Finish(const std::shared_ptr<shell::LoadTaskR>& h) {
        for (int i = 0; i < 10 && !h->isDone(); ++i) res.Frame();
        ASSERT_TRUE(h->isDone());
    }
    ResourcesEnv res;
};

TEST_F(AssetManagerTest, PathsGetTheSuffixExceptTheManifestBundle) {
    struct Case {
        std::string in, out;
    };
    // "data" is the name given to Init and stays bare; "data2" shows that the whole name must
    // match, not just its start.
    for (const Case& c : std::vector<Case>{{"ui/panel", "ui/panel.bundle"},
                                           {"ui/panel.bundle", "ui/panel.bundle"},
                                           {"data", "data"},
                                           {"data2", "data2.bundle"}}) {
        EXPECT_EQ(AssetManager::CompletePath(c.in), c.out) << c.in;
    }
    // No frame runs between the two calls, so the first task is still pending when the second
    // request completes to the same path and matches the name without regard to case.
    auto withSuffix = AssetManager::LoadAsync("ui/panel.bundle", "beta");
    auto without = AssetManager::LoadAsync("ui/panel", "BETA");
    EXPECT_EQ(withSuffix->task, without->task);
    EXPECT_EQ(AssetManager::taskCount(), 1u);
}

TEST_F(AssetManagerTest, SynchronousLoadsByNameIgnoringCaseOrTheFirstAsset) {
    struct Case {
        std::string name;
        engine::AssetType type;
        std::string text;
    };
    // The empty name picks the first asset written. "beta" exists but is a text asset, so asking
    // for a Texture2D finds nothing.
    for (const Case& c : std::vector<Case>{{"", engine::AssetType::Any, "first"},
                                           {"alpha", engine::AssetType::Any, "first"},
                                           {"BETA", engine::AssetType::TextAsset, "second"},
                                           {"beta", engine::AssetType::Texture2D, "<none>"},
                                           {"gamma", engine::AssetType::Any, "<none>"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(AssetManager::Load("ui/panel", c.name, c.type)), c.text);
    }
    // Every load took a bundle reference, failed ones too; the dependency holds one.
    EXPECT_EQ(ResourcesEnv::Refs("ui/panel.bundle"), 5);
    // The panel takes its dependency once, when it is really loaded; the four later loads hit the
    // cache and raise only the panel's own count.
    EXPECT_EQ(ResourcesEnv::Refs("ui/base.bundle"), 1);
    EXPECT_EQ(AssetManager::Load("ui/missing", "x"), nullptr);
}

TEST_F(AssetManagerTest, PendingLoadsShareATaskAndABundleReferenceUntilTheyFinish) {
    auto first = AssetManager::LoadAsync("ui/panel", "beta");
    auto same = AssetManager::LoadAsync("UI/Panel", "Beta");
    auto anyName = AssetManager::LoadAsync("ui/panel");
    EXPECT_EQ(first->task, same->task);
    EXPECT_EQ(first->task, anyName->task) << "an empty name matches any pending task of the bundle";
    // Sharing is on the task level: each request still gets a handle with its own ID.
    EXPECT_NE(first->taskID, same->taskID);
    Finish(first);
    EXPECT_TRUE(same->isDone());
    EXPECT_EQ(TextOf(same->resource()), "second");
    EXPECT_EQ(ResourcesEnv::Refs("ui/panel.bundle"), 1);
    EXPECT_EQ(AssetManager::taskCount(), 0u);

    // The finished task has left the pending list, so the same request now builds a new task and
    // takes a second reference on the cached panel. The base bundle stays at one.
    auto later = AssetManager::LoadAsync("ui/panel", "beta");
    EXPECT_NE(later->task, first->task);
    Finish(later);
    EXPECT_EQ(ResourcesEnv::Refs("ui/panel.bundle"), 2);
    EXPECT_EQ(ResourcesEnv::Refs("ui/base.bundle"), 1);
}

TEST_F(AssetManagerTest, ProgressGivesTheBundleEightyPercentAndTheAssetTheRest) {
    auto h = AssetManager::LoadAsync("ui/panel", "alpha");
    auto task = std::dynamic_pointer_cast<shell::AssetTask>(h->task);
    std::vector<float> seen{h->progress()};
    bool sawBundlePhase = false, sawAssetPhase = false;
    for (int i = 0; i < 10 && !h->isDone(); ++i) {
        res.Frame();
        const float p = h->progress();
        EXPECT_GE(p, seen.back());
        if (!h->isDone()) {
            // The request exists only once the bundle is there, so it tells the phases apart. A
            // bundle half loaded gives 0.8 * 0.5 = 0.4; an asset request half done gives 0.8 + 0.2
            // * 0.5 = 0.9.
            if (task->request) {
                sawAssetPhase = true;
                EXPECT_NEAR(p, 0.8f + 0.2f * task->request->Progress(), 1e-6);
            } else {
                sawBundlePhase = true;
                EXPECT_NEAR(p, 0.8f * task->bundleTask->progress(), 1e-6);
            }
        }
        seen.push_back(p);
    }
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    // Only the asset phase has to show up at a sample; the bundle phase is noted but not demanded.
    EXPECT_TRUE(sawAssetPhase);
    (void)sawBundlePhase;
    EXPECT_FLOAT_EQ(h->progress(), 1.0f);
    EXPECT_EQ(TextOf(h->resource()), "first");
}

TEST_F(AssetManagerTest, ASynchronousLoadFinishesThePendingTaskOfTheSameAsset) {
    auto pending = AssetManager::LoadAsync("ui/panel", "beta");
    auto now = AssetManager::LoadTask("ui/panel", "beta");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->task, pending->task);
    EXPECT_TRUE(pending->isDone());
    EXPECT_EQ(TextOf(pending->resource()), "second");
    // The task is finished at once but stays listed until the next frame removes it; the handle
    // keeps the result after that.
    EXPECT_EQ(AssetManager::taskCount(), 1u);
    res.Frame();
    EXPECT_EQ(AssetManager::taskCount(), 0u);
    EXPECT_EQ(TextOf(pending->resource()), "second");
    EXPECT_EQ(BundleManager::taskCount(), 0u);
}

TEST_F(AssetManagerTest, FailuresAreErrorTextsOnTheHandle) {
    res.WriteBundle("empty.bundle", {});
    res.WriteRaw("broken.bundle", "not a zip at all");
    struct Case {
        std::string path, name;
        engine::AssetType type;
        std::string error;  // "#" stands for the bundle handle's ID
    };
    // A missing file and a damaged one end in the same error, since both leave the bundle handle
    // without a bundle. The double space in the last text is where the empty name goes.
    const std::vector<Case> cases = {
        {"ui/missing", "x", engine::AssetType::Any, "bundle not exist! #"},
        {"broken", "", engine::AssetType::Any, "bundle not exist! #"},
        {"ui/panel", "gamma", engine::AssetType::Any, "asset gamma not exist!"},
        {"ui/panel", "alpha", engine::AssetType::AudioClip, "asset alpha not exist!"},
        {"empty", "", engine::AssetType::Any, "asset  not exist!"},
    };
    for (bool async : {true, false}) {
        shell::AssetTask::async = async;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + "/" + c.name + (async ? " async" : " sync"));
            auto h = AssetManager::LoadAsync(c.path, c.name, c.type);
            ASSERT_NE(h, nullptr);
            Finish(h);
            auto task = std::dynamic_pointer_cast<shell::AssetTask>(h->task);
            std::string want = c.error;
            // The ID is known only after the load, so it is filled in here: with bundle handle 7,
            // "bundle not exist! #" becomes "bundle not exist! 7".
            if (auto at = want.find('#'); at != std::string::npos)
                want.replace(at, 1, std::to_string(task->bundleTask->taskID));
            EXPECT_EQ(h->error(), want);
            EXPECT_EQ(h->resource(), nullptr);
        }
    }
    // The flag is static and would carry over into later tests.
    shell::AssetTask::async = true;
}

TEST_F(AssetManagerTest, AnAssetGoesWithItsBundle) {
    auto h = AssetManager::LoadAsync("ui/panel", "alpha");
    Finish(h);
    ASSERT_NE(h->resource(), nullptr);
    // This gives back the single reference, so the panel is unloaded together with its asset, and
    // its hold on the base bundle goes too.
    BundleManager::UnloadAssetBundles("ui/panel.bundle");
    EXPECT_EQ(h->resource(), nullptr);
    EXPECT_EQ(BundleManager::FindCache("ui/base.bundle"), nullptr);
}

}  // namespace
