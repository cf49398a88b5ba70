#pragma once
// The keeper of every asset bundle the game has opened. A load first loads the bundle's direct
// dependencies (as the manifest lists them), takes one reference on each of them, and counts
// the holders of the bundle itself; releasing the last holder unloads the bundle with its
// assets and then releases its dependencies. Finished tasks stay cached (a bundle that failed
// to open too, as a finished task without a bundle) until released to zero or until
// UnloadAllAssetBundles.
//
// A synchronous load of a bundle whose asynchronous load is still pending takes that pending
// task over instead of making a second one: the task gets one more reference; its pending
// dependencies are finished the same way first, without new references (the asynchronous load
// already holds one on each); its engine request is cancelled (or, when it already finished,
// its bundle is taken); the bundle is loaded at once into the task, which leaves the pending
// list and joins the cache. So each task stands in the cache at most once and each loaded
// bundle holds exactly the one reference on each direct dependency its first load took.
//
// A release gives back the references the bundle's load took (the dependencies it recorded),
// not what the manifest says now, so a manifest reloaded in between cannot unbalance the
// counts. Dependency cycles are broken when the manifest is read (engine::AssetBundleManifest);
// a cycle that still shows while loading is logged and the closing dependency skipped, so each
// bundle in it is loaded once.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_bundle_manifest.h"
#include "engine/handle.h"
#include "resources/bundle_task.h"
#include "resources/load_source.h"
#include "resources/load_task_r.h"

namespace shell {

class BundleManager {
  public:
    // Loads the manifest asset "AssetBundleManifest" from the bundle `manifestName`.
    static void Init(const std::string& manifestName);
    static engine::AssetBundleManifest* manifest() { return m_Manifest.Get(); }

    static std::shared_ptr<LoadTaskR> LoadTask(const std::string& path,
                                               LoadSource source = LoadSource::Auto);
    static std::shared_ptr<LoadTaskR> LoadAsync(const std::string& path,
                                                LoadSource source = LoadSource::Auto);

    static std::shared_ptr<BundleTask> FindCache(std::string_view path,
                                                 LoadSource source = LoadSource::Auto);
    static std::shared_ptr<BundleTask> FindLoadTask(std::string_view path,
                                                    LoadSource source = LoadSource::Auto);

    static void Update();

    // Drops one reference on a cached bundle; pending and unknown paths are left alone.
    static void UnloadAssetBundles(std::string_view path, LoadSource source = LoadSource::Auto);
    // Drops everything, ignoring the counts; with unloadAsset the assets taken go too.
    static void UnloadAllAssetBundles(bool unloadAsset = false);

    static std::size_t taskCount() { return Taskes().size(); }
    static std::size_t cacheCount() { return Cache().size(); }
    static const std::vector<std::shared_ptr<BundleTask>>& m_Cache() { return Cache(); }
    static const std::vector<std::shared_ptr<BundleTask>>& m_Taskes() { return Taskes(); }

    // The manifest's direct dependencies of a path; empty without a manifest.
    static std::vector<std::string> GetDirectDependencies(std::string_view path);

  private:
    static std::vector<std::shared_ptr<BundleTask>>& Cache();
    static std::vector<std::shared_ptr<BundleTask>>& Taskes();
    static std::vector<std::shared_ptr<LoadTaskR>> LoadDependencies(const std::string& path,
                                                                    LoadSource source, bool async);
    // Finishes a pending task at once (see the header comment).
    static void TakeOver(const std::shared_ptr<BundleTask>& task);
    static void Release(const std::shared_ptr<BundleTask>& task);

    static inline engine::Handle<engine::AssetBundleManifest> m_Manifest;
};

}  // namespace shell
