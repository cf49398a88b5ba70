#pragma once
// One asset's load out of a bundle: waits for the bundle's handle, then reads the named asset
// (the bundle's first one when no name is given), by default through the engine's
// asynchronous read. The bundle gets 80% of the progress, the asset read the rest.

#include <memory>
#include <string>
#include <string_view>

#include "engine/asset_bundle_request.h"
#include "resources/load_task.h"
#include "resources/load_task_r.h"

namespace shell {

class AssetTask : public LoadTask {
  public:
    // Whether the asset itself is read asynchronously once its bundle is ready.
    static inline bool async = true;
    static constexpr float BUNDLE_PERCENT = 0.8f;

    AssetTask(std::string name, std::shared_ptr<LoadTaskR> bundleTask, engine::AssetType type,
              std::string path, LoadSource source);

    std::string name;
    std::shared_ptr<LoadTaskR> bundleTask;
    std::shared_ptr<engine::AssetBundleRequest> request;

    float progress() const override;
    std::string error() const override { return m_Error; }
    bool isDone() const override { return m_IsDone; }
    void Update() override;
    // Forgets the bundle handle (without touching the bundle's count) and the asset.
    void Destroy() override;

    // Same bundle path and source, and either name empty or equal ignoring letter case.
    bool PathEquals(std::string_view otherPath, std::string_view otherName,
                    LoadSource otherSource) const;
    void SetDone(engine::Object* asset);

  protected:
    void OnFinish() override { m_IsDone = true; }

  private:
    void Fail(std::string error);
    std::string Missing() const { return "asset " + name + " not exist!"; }

    std::string m_Error;
    bool m_IsDone = false;
};

}  // namespace shell
