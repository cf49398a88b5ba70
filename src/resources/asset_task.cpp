/*
 * Reads one asset in steps: an Update call waits for the bundle, starts the read or collects its
 * result. Success and failure both end in OnFinish, after which Update does nothing, and a failure
 * leaves its text in m_Error. SetDone ends the task from outside with an asset that was loaded
 * another way.
 */
#include "resources/asset_task.h"

#include <algorithm>
#include <cctype>

#include "resources/bundle_task.h"

namespace shell {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

AssetTask::AssetTask(std::string n, std::shared_ptr<LoadTaskR> bundle, engine::AssetType type,
                     std::string p, LoadSource s)
    : name(std::move(n)), bundleTask(std::move(bundle)) {
    resourceType = type;
    path = std::move(p);
    source = s;
}

float AssetTask::progress() const {
    if (m_IsDone) return 1.0f;
    // A read that is half done gives 0.8 + 0.2 × 0.5 = 0.9; a bundle that is half loaded gives
    // 0.4.
    if (request) return BUNDLE_PERCENT + (1.0f - BUNDLE_PERCENT) * request->Progress();
    if (bundleTask) return BUNDLE_PERCENT * bundleTask->progress();
    return 0.0f;
}

void AssetTask::Fail(std::string error) {
    m_Error = std::move(error);
    OnFinish();
}

void AssetTask::Update() {
    if (m_IsDone) return;
    // Tested before the bundle, because a request exists only once the bundle was ready.
    if (request) {
        if (!request->IsDone()) return;
        resource = engine::Handle<engine::Object>(request->GetAsset());
        request.reset();
        if (!resource) m_Error = Missing();
        OnFinish();
        return;
    }
    if (!bundleTask || !bundleTask->isDone()) return;
    // The bundle's own error is passed on first, as it says more than the missing bundle reported
    // below.
    if (std::string e = bundleTask->error(); !e.empty()) {
        Fail(std::move(e));
        return;
    }
    auto bt = std::dynamic_pointer_cast<BundleTask>(bundleTask->task);
    engine::AssetBundle* bundle = bt ? bt->bundle() : nullptr;
    if (!bundle) {
        Fail("bundle not exist! " + std::to_string(bundleTask->taskID));
        return;
    }
    std::string assetName = name;
    if (assetName.empty()) {
        std::vector<std::string> names = bundle->GetAllAssetNames();
        if (names.empty()) {
            Fail(Missing());
            return;
        }
        // Kept in a local, so name stays empty and PathEquals goes on matching requests for other
        // names.
        assetName = names.front();
    }
    // Read when the bundle is ready and not at creation, so changing the switch also affects tasks
    // that are still waiting. The request's result is collected by a later Update.
    if (async) {
        request = bundle->LoadAssetAsync(assetName, resourceType);
        return;
    }
    resource = engine::Handle<engine::Object>(bundle->LoadAsset(assetName, resourceType));
    if (!resource) m_Error = Missing();
    OnFinish();
}

void AssetTask::Destroy() {
    // Unload goes through the handle, so it has to come before the reset.
    if (bundleTask) bundleTask->Unload();
    bundleTask.reset();
    if (request) request->Cancel();
    request.reset();
    LoadTask::Destroy();
}

bool AssetTask::PathEquals(std::string_view otherPath, std::string_view otherName,
                           LoadSource otherSource) const {
    return LoadTask::PathEquals(otherPath, otherSource) &&
           (name.empty() || otherName.empty() || EqualsIgnoreCase(name, otherName));
}

void AssetTask::SetDone(engine::Object* asset) {
    if (request) request->Cancel();
    request.reset();
    resource = engine::Handle<engine::Object>(asset);
    // Clears an earlier failure, so the task reads as a success.
    m_Error.clear();
    OnFinish();
}

}  // namespace shell
