/*
 * Loads assets by first getting a handle on their bundle from BundleManager and then reading from
 * it. Load and LoadTask finish before they return, while LoadAsync queues an AssetTask in a shared
 * pending list that Update has to step until the task is done. A synchronous load of an asset that
 * is already pending completes that same task, so holders of earlier handles see the result too.
 */
#include "resources/asset_manager.h"

#include "engine/log.h"
#include "resources/bundle_manager.h"

namespace shell {

std::vector<std::shared_ptr<AssetTask>>& AssetManager::Taskes() {
    static std::vector<std::shared_ptr<AssetTask>> taskes;
    return taskes;
}

std::string AssetManager::CompletePath(const std::string& path) {
    if (path == engine::kManifestBundleName || path.ends_with(engine::kBundleSuffix)) return path;
    return path + std::string(engine::kBundleSuffix);
}

engine::Object* AssetManager::Load(const std::string& path, const std::string& name,
                                   engine::AssetType assetType, LoadSource source) {
    std::shared_ptr<LoadTaskR> handle = LoadTask(path, name, assetType, source);
    // Null stands for a missing bundle as well as for a missing asset.
    return handle ? handle->resource() : nullptr;
}

std::shared_ptr<LoadTaskR> AssetManager::LoadTask(const std::string& rawPath,
                                                  const std::string& name,
                                                  engine::AssetType assetType, LoadSource source) {
    const std::string path = CompletePath(rawPath);
    std::shared_ptr<LoadTaskR> bundleHandle = BundleManager::LoadTask(path, source);
    auto bt = std::dynamic_pointer_cast<BundleTask>(bundleHandle->task);
    engine::AssetBundle* bundle = bt ? bt->bundle() : nullptr;
    if (!bundle) return nullptr;
    std::string assetName = name;
    if (assetName.empty()) {
        std::vector<std::string> names = bundle->GetAllAssetNames();
        if (names.empty()) return nullptr;
        assetName = names.front();
    }
    engine::Asset* asset = bundle->LoadAsset(assetName, assetType);
    if (!asset) return nullptr;
    // Searched by the name as given and not by assetName, because a pending task keeps the
    // caller's name, which may be empty.
    std::shared_ptr<AssetTask> task = FindLoadTask(path, name, source);
    if (!task) task = std::make_shared<AssetTask>(name, nullptr, assetType, path, source);
    // A task found pending stays in the list, now done, until the next Update removes it.
    task->SetDone(asset);
    task->bundleTask = bundleHandle;
    return std::make_shared<LoadTaskR>(task);
}

std::shared_ptr<LoadTaskR> AssetManager::LoadAsync(const std::string& rawPath,
                                                   const std::string& name,
                                                   engine::AssetType assetType, LoadSource source) {
    // Completed before the search, since tasks are stored and compared under the full path.
    const std::string path = CompletePath(rawPath);
    if (auto pending = FindLoadTask(path, name, source))
        return std::make_shared<LoadTaskR>(pending);
    std::shared_ptr<LoadTaskR> bundleHandle = BundleManager::LoadAsync(path, source);
    if (!bundleHandle) {
        engine::Log::Warning("Load Bundle Failed " + path);
        return nullptr;
    }
    auto task =
        std::make_shared<AssetTask>(name, bundleHandle, assetType, path, bundleHandle->source());
    Taskes().push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

std::shared_ptr<AssetTask> AssetManager::FindLoadTask(std::string_view path, std::string_view name,
                                                      LoadSource source) {
    for (const auto& t : Taskes())
        if (t->PathEquals(path, name, source)) return t;
    return nullptr;
}

void AssetManager::Update() {
    auto& list = Taskes();
    // Walks backwards so that erasing an element does not shift those still to be visited: three
    // tasks are stepped as 2, 1, 0.
    for (std::size_t i = list.size(); i-- > 0;) {
        // A step may have shortened the list below the current index.
        if (i >= list.size()) continue;
        // A copy of the pointer keeps the task alive and valid even if its step changes the list.
        std::shared_ptr<AssetTask> t = list[i];
        t->Update();
        if (t->isDone()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace shell
