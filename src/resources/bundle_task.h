#pragma once
// One asset bundle's load: the engine request while an asynchronous load runs, the handles on
// its direct dependencies (one reference on each), and the number of holders. A bundle that
// failed to open is a finished task without a bundle; its error is always empty.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/asset_bundle.h"
#include "resources/load_task.h"
#include "resources/load_task_r.h"

namespace shell {

class BundleTask : public LoadTask {
  public:
    explicit BundleTask(std::shared_ptr<engine::AssetBundleCreateRequest> request = nullptr);

    // In the manifest's order; empty when the bundle has none.
    std::vector<std::shared_ptr<LoadTaskR>> dependencies;
    std::shared_ptr<engine::AssetBundleCreateRequest> request;
    std::int32_t referenceCount = 1;

    float progress() const override;
    std::string error() const override { return {}; }
    bool isDone() const override { return m_IsDone; }
    // Completes once every dependency is done and the engine request (if any) has finished.
    void Update() override;
    // Lets the bundle go without the assets already taken from it; a load still running is
    // given up. A pending task counts as done afterwards, so nothing waits on it for ever.
    void Destroy() override;

    void SetDone(engine::AssetBundle* bundle);
    void SetDependencies(std::vector<std::shared_ptr<LoadTaskR>> handles) {
        dependencies = std::move(handles);
    }
    engine::AssetBundle* bundle() const;
    // Unloads the bundle together with every asset loaded from it and drops the dependency
    // handles.
    void ReleaseBundleAssets();

  private:
    // A bundle the engine request produced, or null; a running request is cancelled.
    engine::AssetBundle* SettleRequest();

    bool m_IsDone = false;
};

}  // namespace shell
