#pragma once
// Loads one named asset out of an asset bundle, at once or asynchronously, on top of the
// bundle loader (which takes the bundle and its dependencies, with a reference). Pending
// asynchronous loads of the same asset share one task. A path gets the bundle suffix unless it
// is the manifest bundle "data" or already has it. An empty name means the bundle's first asset.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "resources/asset_task.h"
#include "resources/load_source.h"
#include "resources/load_task_r.h"

namespace shell {

class AssetManager {
  public:
    static engine::Object* Load(const std::string& path, const std::string& name = {},
                                engine::AssetType assetType = engine::AssetType::Any,
                                LoadSource source = LoadSource::Auto);
    template <class T>
    static T* Load(const std::string& path, const std::string& name,
                   LoadSource source = LoadSource::Auto) {
        return dynamic_cast<T*>(Load(path, name, T::kAssetType, source));
    }
    static std::shared_ptr<LoadTaskR> LoadTask(const std::string& path,
                                               const std::string& name = {},
                                               engine::AssetType assetType = engine::AssetType::Any,
                                               LoadSource source = LoadSource::Auto);
    static std::shared_ptr<LoadTaskR> LoadAsync(
        const std::string& path, const std::string& name = {},
        engine::AssetType assetType = engine::AssetType::Any, LoadSource source = LoadSource::Auto);
    static std::shared_ptr<AssetTask> FindLoadTask(std::string_view path, std::string_view name,
                                                   LoadSource source = LoadSource::Auto);
    static void Update();

    static const std::vector<std::shared_ptr<AssetTask>>& taskes() { return Taskes(); }
    static std::size_t taskCount() { return Taskes().size(); }

    // The path with the bundle suffix, except "data" and paths that already carry it.
    static std::string CompletePath(const std::string& path);

  private:
    static std::vector<std::shared_ptr<AssetTask>>& Taskes();
};

}  // namespace shell
