/*
 * Carries a bundle load from its engine request to a finished task and takes it down again. Update
 * polls until the dependencies and the request are done, then SetDone stores the bundle and the
 * request is dropped. Destroy and ReleaseBundleAssets both settle a leftover request first and
 * differ in the flag they hand to Unload.
 */
#include "resources/bundle_task.h"

namespace shell {

BundleTask::BundleTask(std::shared_ptr<engine::AssetBundleCreateRequest> r)
    : request(std::move(r)) {}

float BundleTask::progress() const {
    if (m_IsDone) return 1.0f;
    if (!request) return 0.0f;
    float sum = request->Progress();
    for (const auto& dep : dependencies) sum += dep ? dep->progress() : 0.0f;
    // The request and each dependency weigh the same: a request at 0.5 with one finished
    // dependency gives (0.5 + 1) / 2 = 0.75. A null handle counts as 0.
    return sum / static_cast<float>(1 + dependencies.size());
}

void BundleTask::Update() {
    if (m_IsDone) return;
    if (request) {
        for (const auto& dep : dependencies)
            if (dep && !dep->isDone()) return;
        if (!request->IsDone()) return;
    }
    SetDone(request ? request->GetAssetBundle() : nullptr);
    request.reset();
    OnFinish();
}

void BundleTask::SetDone(engine::AssetBundle* b) {
    resource = engine::Handle<engine::Object>(b);
    m_IsDone = true;
}

engine::AssetBundle* BundleTask::bundle() const {
    return dynamic_cast<engine::AssetBundle*>(resource.Get());
}

engine::AssetBundle* BundleTask::SettleRequest() {
    if (!request) return nullptr;
    engine::AssetBundle* b = nullptr;
    if (request->IsDone())
        b = request->GetAssetBundle();
    else
        request->Cancel();
    request.reset();
    return b;
}

void BundleTask::Destroy() {
    // The request may have finished before an Update took its bundle, so that bundle has to be
    // unloaded here as well.
    if (engine::AssetBundle* pending = SettleRequest()) pending->Unload(false);
    if (engine::AssetBundle* b = bundle()) b->Unload(false);
    dependencies.clear();
    LoadTask::Destroy();
    m_IsDone = true;
}

void BundleTask::ReleaseBundleAssets() {
    if (engine::AssetBundle* pending = SettleRequest()) pending->Unload(true);
    if (engine::AssetBundle* b = bundle()) b->Unload(true);
    dependencies.clear();
    resource = {};
}

}  // namespace shell
