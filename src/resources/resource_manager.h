#pragma once
// The resource manager (registry name "ResourceManager"): the door through which the scripts
// and the procedures load assets out of bundles, scenes, raw data and text files. Bundle paths
// are made real (lower case, with the bundle suffix; "data" is the manifest bundle), loads go
// to the bundle and asset loaders, whose per-frame steps this manager drives, and a queue runs
// one asset load at a time, announcing each completion with the event "COMMON_LOAD_FINISH<id>".
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "core/manager.h"
#include "core/scene_loader.h"
#include "engine/asset.h"
#include "engine/routine.h"
#include "resources/load_source.h"
#include "resources/load_task_r.h"

namespace shell {

class ResourceManager : public Manager, public SceneLoader {
  public:
    // Unloads every bundle (keeping the assets already taken), then, outside editor mode,
    // loads the manifest from the bundle `manifestName`.
    void Initialize(const std::string& manifestName);

    engine::Object* LoadAsset(const std::string& path, const std::string& name = {},
                              engine::AssetType assetType = engine::AssetType::Any,
                              LoadSource source = LoadSource::Auto);
    std::shared_ptr<LoadTaskR> LoadAssetAsync(const std::string& path, const std::string& name = {},
                                              engine::AssetType assetType = engine::AssetType::Any,
                                              LoadSource source = LoadSource::Auto);
    // Queues the load of the first asset of the bundle `path`; returns its request ID (1, 2, ...
    // for the life of the process). One queued load runs at a time.
    std::int32_t LoadAssetAsyncInQueue(const std::string& path);

    // A routine that loads the scene `loadSceneName`: first its bundle
    // "scenes/assetbundle/<name>.scene<suffix>" when there is one, then the scene by name
    // (from that bundle, or built into the package), replacing the open scenes or, with
    // `isAdditive`, added to them; with `loadSceneAsync` through the engine's asynchronous
    // load, which the routine waits for.
    engine::Routine LoadSceneAsync(std::string loadSceneName, bool isAdditive,
                                   bool loadSceneAsync = false) override;

    // The file `path` with the bundle suffix appended (always).
    bool FileExists(std::string_view path, LoadSource source = LoadSource::Auto) const;
    std::int64_t GetFileSize(std::string_view path, LoadSource source = LoadSource::Auto) const;
    std::optional<base::Bytes> LoadData(std::string_view path,
                                        LoadSource source = LoadSource::Auto) const;
    std::string LoadText(std::string_view path, LoadSource source,
                         std::string_view encoding = {}) const;
    std::string LoadText(std::string_view path) const;

    // Unloads every bundle with its assets and collects garbage.
    void Clear();
    // Releases one reference on the bundle at `bundlePath` (as stored: with the suffix).
    void ClearAssetBundles(const std::string& bundlePath);

    void ShowResourceView(bool show);
    bool IsShowResourceView() const;

    // Lower case; "data" stays; in editor mode without the bundle suffix, else with it.
    static std::string RealPath(std::string_view path);
    // Lua and engine garbage collection.
    static void CollectGarbage();

    void Update() override;

    static inline std::int32_t NextRequestID = 1;

  private:
    std::deque<std::pair<std::string, std::int32_t>> mLoadJobQueue;
    std::shared_ptr<LoadTaskR> mCurrentTask;
    std::int32_t mCurrentTaskRequestID = 0;
};

}  // namespace shell
