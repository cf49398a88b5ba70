#pragma once
// The request AssetBundle::LoadAssetAsync and LoadAllAssetsAsync return: the asset entries are
// read and decoded on the asset worker pool and join the bundle at completion, in a later
// frame. An asset already loaded from the bundle comes back as that same object.

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/asset_decoder.h"
#include "engine/asset_request.h"
#include "engine/handle.h"

namespace engine {

class AssetBundle;
class BundleContents;
struct BundleAssetInfo;

class AssetBundleRequest : public AssetRequest {
  public:
    // The asset once done (the first one for LoadAllAssetsAsync); null when it is missing, of
    // another type, failed to decode, or was unloaded since.
    Asset* GetAsset() const;
    std::vector<Asset*> GetAllAssets() const;

  protected:
    void Work() override;
    void Finish() override;

  private:
    friend class AssetBundle;
    AssetBundleRequest() = default;

    struct Item {
        const BundleAssetInfo* info = nullptr;
        base::Result<AssetDecoder::Decoded> decoded =
            base::Result<AssetDecoder::Decoded>::Fail("not read");
        bool cached = false;  // already loaded when the request started: no work for it
    };

    Handle<AssetBundle> bundle_;
    std::shared_ptr<BundleContents> contents_;
    std::vector<Item> items_;
    std::vector<Handle<Asset>> results_;
};

}  // namespace engine
