/*
 * Keeps reference-counted bundles in two lists: running loads in Taskes and finished ones in
 * Cache. A load looks in the cache, then among the running loads, and adds a reference on a hit;
 * only a miss loads the dependencies and the bundle. Update moves finished loads to the cache,
 * TakeOver finishes a running one at once for a synchronous caller, and Release counts down and
 * passes the release on to the dependencies. Init comes first, because without the manifest a
 * bundle seems to have no dependencies.
 */
#include "resources/bundle_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "resources/asset_manager.h"
#include "resources/load_manager.h"

namespace shell {
namespace {

// The bundles whose dependencies are being loaded right now, to see a cycle.
std::vector<std::string>& LoadingChain() {
    // Works as a stack: a path is pushed before its dependencies are loaded and popped afterwards,
    // so it holds the way from the outermost bundle to the current one.
    static std::vector<std::string> chain;
    return chain;
}

bool InChain(std::string_view path) {
    for (const std::string& p : LoadingChain())
        if (LoadManager::PathEquals(std::string_view(p), path)) return true;
    return false;
}

std::shared_ptr<BundleTask> Find(const std::vector<std::shared_ptr<BundleTask>>& list,
                                 std::string_view path, LoadSource source) {
    for (const auto& t : list)
        if (t->PathEquals(path, source)) return t;
    return nullptr;
}

void Erase(std::vector<std::shared_ptr<BundleTask>>& list,
           const std::shared_ptr<BundleTask>& task) {
    auto it = std::find(list.begin(), list.end(), task);
    // A task that is not in the list is ignored.
    if (it != list.end()) list.erase(it);
}

}  // namespace

std::vector<std::shared_ptr<BundleTask>>& BundleManager::Cache() {
    static std::vector<std::shared_ptr<BundleTask>> cache;
    return cache;
}

std::vector<std::shared_ptr<BundleTask>>& BundleManager::Taskes() {
    static std::vector<std::shared_ptr<BundleTask>> taskes;
    return taskes;
}

void BundleManager::Init(const std::string& manifestName) {
    // The manifest's bundle goes through this same class. On the first call m_Manifest is still
    // unset, so no dependencies are looked up for it.
    engine::Object* found =
        AssetManager::Load(manifestName, std::string(engine::kManifestAssetName),
                           engine::AssetType::AssetBundleManifest, LoadSource::Auto);
    // If the asset is missing or of another type the handle is null, and GetDirectDependencies
    // then returns an empty list.
    m_Manifest = engine::Handle<engine::AssetBundleManifest>(
        dynamic_cast<engine::AssetBundleManifest*>(found));
}

std::vector<std::string> BundleManager::GetDirectDependencies(std::string_view path) {
    if (engine::AssetBundleManifest* m = m_Manifest.Get()) return m->GetDirectDependencies(path);
    return {};
}

std::shared_ptr<BundleTask> BundleManager::FindCache(std::string_view path, LoadSource source) {
    return Find(Cache(), path, source);
}

std::shared_ptr<BundleTask> BundleManager::FindLoadTask(std::string_view path, LoadSource source) {
    return Find(Taskes(), path, source);
}

std::vector<std::shared_ptr<LoadTaskR>> BundleManager::LoadDependencies(const std::string& path,
                                                                        LoadSource source,
                                                                        bool async) {
    std::vector<std::shared_ptr<LoadTaskR>> handles;
    const std::vector<std::string> deps = GetDirectDependencies(path);
    if (deps.empty()) return handles;
    // Pushed before the loop, so a bundle that names itself is caught too. If A needs B and B
    // needs A, loading A loads B, B finds A in the chain and skips it, and both loads complete.
    LoadingChain().push_back(path);
    for (const std::string& dep : deps) {
        if (InChain(dep)) {
            engine::Log::Error("Bundle dependency cycle: " + path + " -> " + dep + " skipped");
            continue;
        }
        // Each handle stands for one reference on the dependency, which Release gives back later.
        handles.push_back(async ? LoadAsync(dep, source) : LoadTask(dep, source));
    }
    LoadingChain().pop_back();
    return handles;
}

std::shared_ptr<LoadTaskR> BundleManager::LoadTask(const std::string& path, LoadSource source) {
    if (auto cached = FindCache(path, source)) {
        // The dependencies are not counted again: they are counted once when the bundle is first
        // loaded, and released once when its own count runs out.
        ++cached->referenceCount;
        return std::make_shared<LoadTaskR>(cached);
    }
    if (auto pending = FindLoadTask(path, source)) {
        ++pending->referenceCount;
        // The caller expects a usable bundle on return, so the running load is finished now
        // instead of by Update.
        TakeOver(pending);
        return std::make_shared<LoadTaskR>(pending);
    }
    // Dependencies come first, so they are in place before anything is read from this bundle.
    std::vector<std::shared_ptr<LoadTaskR>> deps = LoadDependencies(path, source, false);
    auto task = std::make_shared<BundleTask>();
    task->path = path;
    task->source = source;
    engine::AssetBundle* bundle = LoadManager::LoadAssetBundle(path, source);
    task->SetDependencies(std::move(deps));
    task->SetDone(bundle);
    Cache().push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

// Finishes a running load at once, dependencies first, and moves it to the cache. The caller must
// pass a pointer of its own and not an element of Taskes(), because that element is erased while
// task is still in use.
void BundleManager::TakeOver(const std::shared_ptr<BundleTask>& task) {
    if (task->isDone()) return;
    // Out of the pending list first, so a dependency that leads back here stops.
    Erase(Taskes(), task);
    for (const auto& dep : task->dependencies) {
        if (!dep) continue;
        auto depTask = std::dynamic_pointer_cast<BundleTask>(dep->task);
        // Only a dependency that is still in the pending list is taken over. One that is missing
        // there has finished or is already being handled further up in this recursion.
        if (depTask && !depTask->isDone() &&
            FindLoadTask(depTask->path, depTask->source) == depTask)
            TakeOver(depTask);
    }
    engine::AssetBundle* bundle = nullptr;
    if (task->request) {
        // A finished request already has the bundle, so its result is used instead of loading the
        // file a second time.
        if (task->request->IsDone()) {
            bundle = task->request->GetAssetBundle();
        } else {
            task->request->Cancel();
        }
    }
    // A request that finished without a bundle is not tried again; its null result goes to
    // SetDone.
    if (!bundle && !(task->request && task->request->IsDone()))
        bundle = LoadManager::LoadAssetBundle(task->path, task->source);
    task->request.reset();
    task->SetDone(bundle);
    Cache().push_back(task);
}

std::shared_ptr<LoadTaskR> BundleManager::LoadAsync(const std::string& path, LoadSource source) {
    if (auto cached = FindCache(path, source)) {
        ++cached->referenceCount;
        return std::make_shared<LoadTaskR>(cached);
    }
    if (auto pending = FindLoadTask(path, source)) {
        ++pending->referenceCount;
        return std::make_shared<LoadTaskR>(pending);
    }
    std::vector<std::shared_ptr<LoadTaskR>> deps = LoadDependencies(path, source, true);
    // The bundle's own load starts without waiting for the dependencies, whose loads were started
    // just before.
    auto task = std::make_shared<BundleTask>(LoadManager::LoadAssetBundleAsync(path, source));
    task->path = path;
    task->source = source;
    task->SetDependencies(std::move(deps));
    Taskes().push_back(task);
    return std::make_shared<LoadTaskR>(task);
}

void BundleManager::Update() {
    std::vector<std::shared_ptr<BundleTask>> done;
    // By index over a copy: a step never changes the list, but this keeps it safe if one did.
    const std::vector<std::shared_ptr<BundleTask>> walk = Taskes();
    for (const auto& t : walk) {
        t->Update();
        // Finished tasks are only collected here and moved in a second pass, so the lists stay as
        // they are while tasks are being stepped.
        if (t->isDone()) done.push_back(t);
    }
    for (const auto& t : done) {
        auto& list = Taskes();
        auto it = std::find(list.begin(), list.end(), t);
        // A task that has left the list meanwhile was taken over or unloaded; adding it here could
        // put it into the cache twice.
        if (it == list.end()) continue;
        list.erase(it);
        // A failed load is dropped from the pending list without being cached, so the next request
        // for its path starts afresh. Existing handles still show the error.
        if (t->error().empty()) Cache().push_back(t);
    }
}

void BundleManager::UnloadAssetBundles(std::string_view path, LoadSource source) {
    // Only cached bundles are found here, so the call has no effect on a load that is still
    // running.
    if (auto task = FindCache(path, source)) Release(task);
}

void BundleManager::Release(const std::shared_ptr<BundleTask>& task) {
    // With a count of 3 this leaves 2 and returns; with a count of 1 it reaches 0 and the bundle
    // goes.
    if (--task->referenceCount > 0) return;
    engine::Log::Info("Release bundle: " + task->path);
    // Collected before the release, so the loop below does not depend on what the task still holds
    // afterwards.
    std::vector<std::shared_ptr<BundleTask>> deps;
    for (const auto& dep : task->dependencies)
        if (dep)
            if (auto d = std::dynamic_pointer_cast<BundleTask>(dep->task)) deps.push_back(d);
    task->ReleaseBundleAssets();
    // Removed before the dependencies are released, so a chain that leads back here no longer
    // finds this bundle in the cache.
    Erase(Cache(), task);
    for (const auto& d : deps) {
        // Only a dependency that is still cached holds the reference (UnloadAll may have gone).
        auto& cache = Cache();
        if (std::find(cache.begin(), cache.end(), d) != cache.end()) Release(d);
    }
}

void BundleManager::UnloadAllAssetBundles(bool unloadAsset) {
    std::vector<std::shared_ptr<BundleTask>> cache;
    // The list is emptied before anything is destroyed, so a release set off by one of these tasks
    // finds no cached bundle to count down. Reference counts are ignored here.
    cache.swap(Cache());
    for (const auto& t : cache) {
        if (unloadAsset)
            t->ReleaseBundleAssets();
        else
            t->Destroy();
    }
    std::vector<std::shared_ptr<BundleTask>> pending;
    pending.swap(Taskes());
    // Running loads are destroyed in either mode; unloadAsset matters only for cached bundles.
    for (const auto& t : pending) t->Destroy();
}

}  // namespace shell
