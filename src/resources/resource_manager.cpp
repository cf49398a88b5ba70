/*
 * Passes load requests on to the static bundle, asset and load managers, keeping only a queue of
 * jobs, the handle in flight and its request ID. Asset loads have their bundle path normalised by
 * RealPath first, while raw data and text paths go through as given. Update must be called
 * regularly: it steps both loaders, then either finishes the current queued job or starts the
 * next. Scene loading is a coroutine that waits for the scene's bundle, if there is one, before it
 * asks the runtime for the scene.
 */
#include "resources/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/script_host.h"
#include "core/script_value.h"
#include "engine/asset_bundle.h"
#include "engine/async_operation.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "resources/asset_manager.h"
#include "resources/bundle_manager.h"
#include "resources/load_manager.h"
#include "resources/resource_view.h"

namespace shell {

// Outside editor mode "UI/Main" and "ui/main" plus the suffix give the same result, so a path that
// is already real passes through unchanged.
std::string ResourceManager::RealPath(std::string_view raw) {
    std::string path(raw);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compared after lower-casing, and before the suffix is handled, so the manifest bundle keeps
    // its bare name in both modes.
    if (path == engine::kManifestBundleName) return path;
    const bool suffixed = path.ends_with(engine::kBundleSuffix);
    if (LoadManager::loadFromEditor) {
        if (suffixed) path.resize(path.size() - engine::kBundleSuffix.size());
        return path;
    }
    if (!suffixed) path += engine::kBundleSuffix;
    return path;
}

// Lua is collected first, so that assets held only by dead script objects can be let go before the
// engine looks for unused ones. Without a script host or a VM only the engine step runs.
void ResourceManager::CollectGarbage() {
    if (ScriptHost* scripts = AppFacade::Instance().scriptHost(); scripts && scripts->lua())
        scripts->LuaGC();
    engine::Asset::UnloadUnusedAssets();
}

void ResourceManager::Initialize(const std::string& manifestName) {
    BundleManager::UnloadAllAssetBundles(false);
    if (!LoadManager::loadFromEditor) BundleManager::Init(manifestName);
}

engine::Object* ResourceManager::LoadAsset(const std::string& path, const std::string& name,
                                           engine::AssetType assetType, LoadSource source) {
    return AssetManager::Load(RealPath(path), name, assetType, source);
}

std::shared_ptr<LoadTaskR> ResourceManager::LoadAssetAsync(const std::string& path,
                                                           const std::string& name,
                                                           engine::AssetType assetType,
                                                           LoadSource source) {
    return AssetManager::LoadAsync(RealPath(path), name, assetType, source);
}

// The path is stored as given and made real only when the job starts. Nothing is loaded here, so
// the caller has the ID in time to listen for its event.
std::int32_t ResourceManager::LoadAssetAsyncInQueue(const std::string& path) {
    const std::int32_t id = NextRequestID++;
    mLoadJobQueue.emplace_back(path, id);
    return id;
}

// The loaders are stepped first, so a task they finish is noticed in the same call. One call
// either announces a job or starts one: with jobs 1 and 2 queued, one call starts 1, a later one
// announces it, and the call after that starts 2.
void ResourceManager::Update() {
    BundleManager::Update();
    AssetManager::Update();
    if (mCurrentTask) {
        // A handle whose task is null counts as finished; otherwise an unloaded handle would block
        // the queue for good.
        if (mCurrentTask->task && !mCurrentTask->isDone()) return;
        engine::Object* resource = mCurrentTask->resource();
        // The ID is copied and the handle dropped before the dispatch, so listeners run with no
        // job marked as in flight.
        const std::int32_t id = mCurrentTaskRequestID;
        mCurrentTask.reset();
        if (EventManager* events = AppFacade::Instance().eventManager()) {
            ScriptValue arg = resource ? ScriptValue::Of(engine::Handle<engine::Object>(resource))
                                       : ScriptValue();
            // Request 7 is announced as "COMMON_LOAD_FINISH7". A load that gave no resource is
            // announced too, with an empty value.
            events->DispatchEvent("COMMON_LOAD_FINISH" + std::to_string(id), std::move(arg));
        }
        return;
    }
    if (mLoadJobQueue.empty()) return;
    // The pair is moved into locals before pop_front destroys the queue's element.
    auto [path, id] = std::move(mLoadJobQueue.front());
    mLoadJobQueue.pop_front();
    mCurrentTaskRequestID = id;
    mCurrentTask = LoadAssetAsync(path);
    if (!mCurrentTask) {
        // Nothing could start: an empty handle, which completes without a resource next step.
        mCurrentTask = std::make_shared<LoadTaskR>();
    }
}

// The name is taken by value because the coroutine uses it after suspension, when the caller's
// string may be gone.
engine::Routine ResourceManager::LoadSceneAsync(std::string loadSceneName, bool isAdditive,
                                                bool loadSceneAsync) {
    const std::string scenePath =
        "scenes/assetbundle/" + loadSceneName + std::string(engine::kSceneSuffix);
    // FileExists appends the bundle suffix itself, so it gets the bare scene path, while LoadAsync
    // below needs the suffix added.
    if (FileExists(scenePath, LoadSource::Auto)) {
        std::shared_ptr<LoadTaskR> bundle = BundleManager::LoadAsync(
            scenePath + std::string(engine::kBundleSuffix), LoadSource::Auto);
        co_await bundle;
    } else {
        engine::Log::Info(scenePath + " not Exists");
    }
    // Looked up after the wait, since the routine may resume many frames later; without a runtime
    // it ends and loads no scene.
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) co_return;
    const engine::LoadSceneMode mode =
        isAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single;
    if (!loadSceneAsync) {
        runtime->Scenes().LoadScene(loadSceneName, mode);
        co_return;
    }
    std::shared_ptr<engine::AsyncOperation> load =
        runtime->Scenes().LoadSceneAsync(loadSceneName, mode);
    if (load) co_await load;
}

bool ResourceManager::FileExists(std::string_view path, LoadSource source) const {
    return LoadManager::FileExists(std::string(path) + std::string(engine::kBundleSuffix), source);
}

std::int64_t ResourceManager::GetFileSize(std::string_view path, LoadSource source) const {
    return LoadManager::GetFileSize(path, source);
}

std::optional<base::Bytes> ResourceManager::LoadData(std::string_view path,
                                                     LoadSource source) const {
    return LoadManager::LoadData(path, source);
}

std::string ResourceManager::LoadText(std::string_view path, LoadSource source,
                                      std::string_view encoding) const {
    return LoadManager::LoadText(path, source, encoding);
}

std::string ResourceManager::LoadText(std::string_view path) const {
    return LoadManager::LoadText(path, LoadSource::Auto);
}

void ResourceManager::Clear() {
    BundleManager::UnloadAllAssetBundles(true);
    CollectGarbage();
}

void ResourceManager::ClearAssetBundles(const std::string& bundlePath) {
    BundleManager::UnloadAssetBundles(bundlePath, LoadSource::Auto);
    CollectGarbage();
}

// The view is created on the first call, even one that hides it, and is then only switched on or
// off.
void ResourceManager::ShowResourceView(bool show) {
    GameManager* game = AppFacade::Instance().gameManager();
    if (!game) return;
    engine::SceneObject& host = game->Owner();
    ResourceView* view = host.GetComponent<ResourceView>();
    if (!view) view = host.AddComponent<ResourceView>();
    if (view) view->SetEnabled(show);
}

bool ResourceManager::IsShowResourceView() const {
    GameManager* game = AppFacade::Instance().gameManager();
    if (!game) return false;
    ResourceView* view = game->Owner().GetComponent<ResourceView>();
    return view && view->Enabled();
}

}  // namespace shell
