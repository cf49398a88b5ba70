// The bundle loader: reference counts and dependencies (synchronous and asynchronous), shared
// pending loads, completion order, progress, handle IDs, missing and damaged bundles, a
// synchronous load over a pending asynchronous one, and dependency cycles.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text_asset.h"
#include "resources/resources_test_env.h"

namespace {

using restest::ResourcesEnv;
using shell::BundleManager;
using shell::LoadSource;
using shell::LoadTaskR;

// Drives BundleManager over a chain of small bundles and compares its cache, its pending list and
// the engine's own count of loaded bundles. A request gives a handle on a task; an asynchronous
// task waits in the pending list until its engine request and its dependencies are done, then
// moves to the cache, where references are counted. Tests step frames to advance pending loads and
// hold single engine requests back to freeze a load halfway. The manager's state is static, so
// tests that repeat a scenario must unload everything or release what they loaded. The manifest
// bundle sits in the cache too and adds one to the totals.
class BundleManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* b : {"a.bundle", "b.bundle", "c.bundle", "x.bundle"}) res.WriteBundle(b);
        // a -> b -> c; x alone.
        res.WriteManifest({{"a.bundle", {"b.bundle"}},
                           {"b.bundle", {"c.bundle"}},
                           {"c.bundle", {}},
                           {"x.bundle", {}}});
        // Init needs the manifest on disk. Checking the result here stops a test early, before
        // missing dependencies show up as wrong counts.
        BundleManager::Init("data");
        ASSERT_NE(BundleManager::manifest(), nullptr);
    }
    // Loads (L) or releases (R) a bundle; asynchronous loads are stepped to completion.
    void Apply(const std::string& op, bool async) {
        // "L a" splits into the letter at index 0 and the name from index 2, giving "a.bundle".
        const std::string path = op.substr(2) + ".bundle";
        if (op[0] == 'R') {
            BundleManager::UnloadAssetBundles(path);
            return;
        }
        auto h = async ? BundleManager::LoadAsync(path) : BundleManager::LoadTask(path);
        ASSERT_NE(h, nullptr);
        // A handle that is already done, as after a synchronous load, runs no frame.
        for (int i = 0; i < 10 && !h->isDone(); ++i) res.Frame();
        ASSERT_TRUE(h->isDone());
    }

    ResourcesEnv res;
};

// One scenario: the operations run in order, then the counts are compared. Names carry no suffix,
// and a bundle left out of refs is not checked.
struct RefCase {
    const char* name;
    std::vector<std::string> ops;
    std::map<std::string, int> refs;  // 0: not cached
};

TEST_F(BundleManagerTest, ReferenceCountsFollowLoadsAndReleasesWithDependencies) {
    // A bundle counts its direct dependencies once, when it is loaded itself. With "L b", "L a", b
    // has one reference from the caller and one from a, while c has only the one from b. "R a"
    // then drops a to 0 and b to 1, and because b stays loaded, c keeps its reference.
    const std::vector<RefCase> cases = {
        {"twice then once", {"L a", "L a", "R a"}, {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"load and release", {"L a", "R a"}, {{"a", 0}, {"b", 0}, {"c", 0}}},
        {"direct and through a", {"L b", "L a", "R a"}, {{"a", 0}, {"b", 1}, {"c", 1}}},
        {"direct dependency twice", {"L b", "L a"}, {{"a", 1}, {"b", 2}, {"c", 1}}},
        {"release of uncached changes nothing",
         {"L x", "R a", "R b"},
         {{"a", 0}, {"b", 0}, {"x", 1}}},
        {"release to zero twice", {"L a", "R a", "R a", "L c"}, {{"a", 0}, {"b", 0}, {"c", 1}}},
    };
    for (bool async : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (async ? " (async)" : " (sync)"));
            // Clears what the previous scenario left, the manifest bundle included, so Init has to
            // load it again.
            BundleManager::UnloadAllAssetBundles(true);
            BundleManager::Init("data");
            for (const auto& op : c.ops) Apply(op, async);
            for (const auto& [bundle, refs] : c.refs) {
                EXPECT_EQ(ResourcesEnv::Refs(bundle + ".bundle"), refs) << bundle;
                auto t = BundleManager::FindCache(bundle + ".bundle");
                if (refs > 0) {
                    ASSERT_NE(t, nullptr);
                    EXPECT_NE(t->bundle(), nullptr)
                        << bundle << " is cached but its bundle is gone";
                }
            }
            // The engine holds exactly the bundles the cache holds (the manifest's included).
            EXPECT_EQ(engine::AssetBundle::LoadedCount(), BundleManager::cacheCount());
            EXPECT_EQ(BundleManager::taskCount(), 0u);
        }
    }
}

TEST_F(BundleManagerTest, ReleasingABundleUnloadsItsAssetsAndThenItsDependencies) {
    auto a = BundleManager::LoadTask("a.bundle");
    auto b = BundleManager::FindCache("b.bundle");
    ASSERT_NE(b, nullptr);
    // The handle does not keep the asset alive; it turns false once the engine destroys it.
    engine::Handle<engine::Asset> asset(b->bundle()->LoadAsset("main"));
    ASSERT_TRUE(asset);
    enginetest::LogCapture log;
    BundleManager::UnloadAssetBundles("a.bundle");
    EXPECT_FALSE(asset) << "an asset of a released dependency stays alive";
    auto infos = log.Messages(engine::LogType::Log);
    std::vector<std::string> released;
    // The prefix is 16 characters long, so substr(16) leaves the bundle path. The expected order
    // is the dependant first, then what it held, down the chain.
    for (auto& m : infos)
        if (m.starts_with("Release bundle: ")) released.push_back(m.substr(16));
    EXPECT_EQ(released, (std::vector<std::string>{"a.bundle", "b.bundle", "c.bundle"}));
}

TEST_F(BundleManagerTest, PendingRequestsForOneBundleShareOneTaskAndCompleteTogether) {
    auto h1 = BundleManager::LoadAsync("x.bundle");
    auto h2 = BundleManager::LoadAsync("X.BUNDLE");
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    EXPECT_EQ(h1->task, h2->task);
    EXPECT_EQ(BundleManager::taskCount(), 1u);
    // Each request adds its reference to the pending task already, and the count of 2 goes along
    // into the cache.
    EXPECT_EQ(std::dynamic_pointer_cast<shell::BundleTask>(h1->task)->referenceCount, 2);
    EXPECT_FALSE(h1->isDone());
    res.Frame();
    EXPECT_TRUE(h1->isDone());
    EXPECT_TRUE(h2->isDone());
    EXPECT_EQ(BundleManager::cacheCount(), 2u);  // the manifest bundle and x
    EXPECT_EQ(ResourcesEnv::Refs("x.bundle"), 2);
}

TEST_F(BundleManagerTest, APendingBundleWaitsForItsDependenciesEvenWhenItsOwnLoadIsDone) {
    auto a = BundleManager::LoadAsync("a.bundle");
    // Requesting a has also queued b and c, so c can be found and held back.
    auto c = BundleManager::FindLoadTask("c.bundle");
    ASSERT_NE(c, nullptr);
    c->request->SetAllowCompletion(false);
    auto aTask = std::dynamic_pointer_cast<shell::BundleTask>(a->task);
    res.Frames(3);
    // The engine has finished a's own file, but a waits for b and b waits for c.
    EXPECT_TRUE(aTask->request->IsDone());
    EXPECT_FALSE(a->isDone());
    EXPECT_FALSE(BundleManager::FindLoadTask("b.bundle")->isDone());
    c->request->SetAllowCompletion(true);
    // One frame is enough for the whole chain, because c is finished before b and b before a.
    res.Frame();
    EXPECT_TRUE(a->isDone());
    EXPECT_NE(aTask->bundle(), nullptr);
    EXPECT_EQ(BundleManager::taskCount(), 0u);
    // Finished in list order, each once.
    const auto& cache = BundleManager::m_Cache();
    std::vector<std::string> order;
    for (auto& t : cache) order.push_back(t->path);
    EXPECT_EQ(order, (std::vector<std::string>{"data", "c.bundle", "b.bundle", "a.bundle"}));
}

TEST_F(BundleManagerTest, ProgressAveragesTheRequestAndTheDependencies) {
    // x has two dependencies here: one done, one held back at 0.9 and one fake at 0.
    auto dep = BundleManager::LoadTask("c.bundle");
    auto held = BundleManager::LoadAsync("b.bundle");
    auto heldTask = std::dynamic_pointer_cast<shell::BundleTask>(held->task);
    heldTask->request->SetAllowCompletion(false);
    res.Frames(2);
    // A request that may not complete stops at 0.9, which gives a steady value to calculate with:
    // (0.9 + 1) / 2 = 0.95 for b.
    ASSERT_FLOAT_EQ(heldTask->request->Progress(), 0.9f);
    ASSERT_FLOAT_EQ(held->progress(), (0.9f + 1.0f) / 2.0f);  // its own request and c (done)

    // The probe borrows b's held request and gets dependencies by hand: (0.9 + 1 + 0) / 3 is about
    // 0.633.
    shell::BundleTask probe(heldTask->request);
    auto unstarted = std::make_shared<shell::BundleTask>();  // no request: progress 0
    probe.SetDependencies({dep, std::make_shared<LoadTaskR>(unstarted)});
    EXPECT_NEAR(probe.progress(), (0.9f + 1.0f + 0.0f) / 3.0f, 1e-6);
    // Being done overrides the average, even without a bundle and with a dependency still at 0.
    probe.SetDone(nullptr);
    EXPECT_FLOAT_EQ(probe.progress(), 1.0f);
    heldTask->request->SetAllowCompletion(true);
}

TEST_F(BundleManagerTest, EveryHandleTakesTheNextIdIncludingCacheHits) {
    // x has no dependencies, whose handles would take IDs of their own, so the three requests get
    // consecutive numbers whether they load or hit the cache.
    auto first = BundleManager::LoadTask("x.bundle");
    auto hit = BundleManager::LoadTask("x.bundle");
    auto asyncHit = BundleManager::LoadAsync("x.bundle");
    EXPECT_EQ(hit->taskID, first->taskID + 1);
    EXPECT_EQ(asyncHit->taskID, hit->taskID + 1);
    EXPECT_EQ(LoadTaskR::NextTaskID(), asyncHit->taskID + 1);
    EXPECT_EQ(LoadTaskR::current()->task, nullptr);
}

TEST_F(BundleManagerTest, AMissingBundleIsAFinishedCachedTaskWithoutABundle) {
    auto sync = BundleManager::LoadTask("nothere.bundle");
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isDone());
    EXPECT_EQ(sync->resource(), nullptr);
    // A missing file leaves no error text on the bundle handle; callers have to test the resource
    // for null.
    EXPECT_EQ(sync->error(), "");
    // The failed task is a normal cache entry, so this request adds a reference and does not look
    // for the file again.
    auto again = BundleManager::LoadAsync("nothere.bundle");
    EXPECT_EQ(again->task, sync->task) << "a missing bundle is retried instead of cached";
    EXPECT_EQ(ResourcesEnv::Refs("nothere.bundle"), 2);

    enginetest::LogCapture log;
    auto async = BundleManager::LoadAsync("gone.bundle");
    ASSERT_NE(async, nullptr);
    // The error is logged during the request itself, yet the handle is finished only by the next
    // frame.
    EXPECT_FALSE(async->isDone());
    auto errors = log.Errors();
    EXPECT_NE(
        std::find(errors.begin(), errors.end(),
                  "file " + shell::LoadManager::GetFullPath("gone.bundle", LoadSource::Package) +
                      " not exist!"),
        errors.end());
    res.Frame();
    EXPECT_TRUE(async->isDone());
    EXPECT_EQ(async->resource(), nullptr);
    EXPECT_NE(BundleManager::FindCache("gone.bundle"), nullptr);
}

TEST_F(BundleManagerTest, DamagedBundlesFinishWithoutABundle) {
    // The data starts with the signature of a zip entry but has no valid archive behind it.
    res.WriteRaw("trunc.bundle", "PK\x03\x04 not a whole zip");
    // A valid zip whose index names an entry that is not there.
    {
        engine::BundleWriter w("holey.bundle");
        w.Add("main", "text", std::string_view("x"), "assets/elsewhere.txt");
        auto bytes = w.Build();
        ASSERT_TRUE(bytes);
        base::Bytes data = *bytes;
        // Rewrite the entry's name inside the archive so the index no longer finds it.
        std::string s(data.begin(), data.end());
        // A zip holds an entry's name in its local header and again in the central directory, so
        // every occurrence is replaced. Both names are 20 characters long, which keeps the
        // archive's offsets and lengths valid, and the new name does not contain the old one, so
        // the loop ends.
        for (std::size_t at; (at = s.find("assets/elsewhere.txt")) != std::string::npos;)
            s.replace(at, 20, "assets/misplaced.txt");
        res.WriteRaw("holey.bundle", s);
    }
    for (const char* path : {"trunc.bundle", "holey.bundle"}) {
        SCOPED_TRACE(path);
        for (bool async : {false, true}) {
            enginetest::LogCapture log;
            auto h = async ? BundleManager::LoadAsync(path) : BundleManager::LoadTask(path);
            for (int i = 0; i < 5 && !h->isDone(); ++i) res.Frame();
            ASSERT_TRUE(h->isDone());
            EXPECT_EQ(h->resource(), nullptr);
            bool named = false;
            for (auto& e : log.Errors()) named = named || e.find(path) != std::string::npos;
            EXPECT_TRUE(named) << "no error line names the file";
            // The failed task would otherwise stay cached and answer the asynchronous pass without
            // a new attempt to load.
            BundleManager::UnloadAllAssetBundles(true);
        }
    }
}

TEST_F(BundleManagerTest, ASynchronousLoadTakesOverAPendingOneWithItsDependencies) {
    enginetest::LogCapture log;
    auto pending = BundleManager::LoadAsync("a.bundle");
    // These are a and its dependencies b and c.
    ASSERT_EQ(BundleManager::taskCount(), 3u);
    auto now = BundleManager::LoadTask("a.bundle");
    EXPECT_EQ(now->task, pending->task);
    EXPECT_TRUE(pending->isDone());
    EXPECT_NE(now->resource(), nullptr);
    EXPECT_EQ(BundleManager::taskCount(), 0u);
    // Both requests count on a, but the takeover does not count the dependencies again.
    EXPECT_EQ(ResourcesEnv::Refs("a.bundle"), 2);
    EXPECT_EQ(ResourcesEnv::Refs("b.bundle"), 1);
    EXPECT_EQ(ResourcesEnv::Refs("c.bundle"), 1);
    // Gives the earlier asynchronous requests time to come in, which would show up as an extra
    // cache entry, an extra engine bundle or an error.
    res.Frames(3);
    // Each task once in the cache, no second engine load of the same file.
    EXPECT_EQ(BundleManager::cacheCount(), 4u);
    EXPECT_EQ(engine::AssetBundle::LoadedCount(), 4u);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    // Two requests need two releases; after the second only the manifest bundle is left.
    BundleManager::UnloadAssetBundles("a.bundle");
    BundleManager::UnloadAssetBundles("a.bundle");
    EXPECT_EQ(BundleManager::cacheCount(), 1u);
    EXPECT_EQ(engine::AssetBundle::LoadedCount(), 1u);
}

TEST_F(BundleManagerTest, ATakeOverAfterTheEngineLoadFinishedUsesItsBundle) {
    auto pending = BundleManager::LoadAsync("b.bundle");
    // Holding c keeps b pending after b's own file is loaded, the state in which the synchronous
    // call must reuse that bundle and finish c itself.
    BundleManager::FindLoadTask("c.bundle")->request->SetAllowCompletion(false);
    res.Frames(2);  // b's own engine load is done, c is held
    ASSERT_FALSE(pending->isDone());
    auto now = BundleManager::LoadTask("b.bundle");
    EXPECT_TRUE(now->isDone());
    EXPECT_NE(now->resource(), nullptr);
    EXPECT_NE(BundleManager::FindCache("c.bundle"), nullptr);
    EXPECT_EQ(BundleManager::taskCount(), 0u);
    res.Frames(2);
    // A bundle loaded twice or left behind by the held request would make the two counts differ.
    EXPECT_EQ(engine::AssetBundle::LoadedCount(), BundleManager::cacheCount());
}

TEST_F(BundleManagerTest, ADependencyCycleLoadsEachBundleOnceAndReleasesCleanly) {
    res.WriteManifest(
        {{"a.bundle", {"b.bundle"}}, {"b.bundle", {"c.bundle"}}, {"c.bundle", {"a.bundle"}}});
    // The manifest from SetUp is still loaded and has to go before Init can read the cyclic one.
    // The log capture starts before Init because the cycle is reported there.
    BundleManager::UnloadAllAssetBundles(true);
    enginetest::LogCapture log;
    BundleManager::Init("data");
    EXPECT_FALSE(log.Errors().empty()) << "the cycle is not reported";
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        auto h = async ? BundleManager::LoadAsync("a.bundle") : BundleManager::LoadTask("a.bundle");
        for (int i = 0; i < 10 && !h->isDone(); ++i) res.Frame();
        ASSERT_TRUE(h->isDone());
        // Three bundles of the ring plus the manifest bundle: following the cycle must not load a
        // again.
        EXPECT_EQ(BundleManager::cacheCount(), 4u);
        EXPECT_EQ(engine::AssetBundle::LoadedCount(), 4u);
        // One release has to undo the whole ring, although c still refers to a. It also brings the
        // second pass back to the same starting state.
        BundleManager::UnloadAssetBundles("a.bundle");
        EXPECT_EQ(BundleManager::cacheCount(), 1u) << "a bundle of the cycle stayed loaded";
    }
}

TEST_F(BundleManagerTest, UnloadingEverythingKeepsOrDropsTheAssetsAndFreesWaiters) {
    auto x = BundleManager::LoadTask("x.bundle");
    engine::Handle<engine::Asset> kept(
        std::dynamic_pointer_cast<shell::BundleTask>(x->task)->bundle()->LoadAsset("main"));
    auto pending = BundleManager::LoadAsync("a.bundle");
    // With false the bundles go but assets already loaded from them stay; the call with true
    // further down destroys them as well.
    BundleManager::UnloadAllAssetBundles(false);
    EXPECT_TRUE(kept) << "Initialize's unload must keep the assets already taken";
    EXPECT_EQ(BundleManager::cacheCount(), 0u);
    EXPECT_EQ(BundleManager::taskCount(), 0u);
    EXPECT_TRUE(pending->isDone()) << "a waiter on a dropped load would wait for ever";
    // Leaves time for the dropped engine requests to finish, so a bundle that still arrived would
    // be counted.
    res.Frames(2);
    EXPECT_EQ(engine::AssetBundle::LoadedCount(), 0u)
        << "a dropped pending load still loaded its bundle";

    // The manifest bundle was dropped with the rest, and x loads without it.
    auto again = BundleManager::LoadTask("x.bundle");
    engine::Handle<engine::Asset> gone(
        std::dynamic_pointer_cast<shell::BundleTask>(again->task)->bundle()->LoadAsset("main"));
    BundleManager::UnloadAllAssetBundles(true);
    EXPECT_FALSE(gone);
}

}  // namespace
