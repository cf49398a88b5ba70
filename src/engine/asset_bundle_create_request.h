#pragma once
// The request AssetBundle::LoadFromFileAsync returns: the file is read and its index checked on
// the asset worker pool; the bundle joins the loaded bundles at completion, in a later frame.
// A failed load completes without a bundle after one error line naming the file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "engine/asset_request.h"
#include "engine/handle.h"

namespace engine {

class AssetBundle;
class BundleContents;

class AssetBundleCreateRequest : public AssetRequest {
  public:
    // The loaded bundle once done (null when the load failed, was cancelled, or the bundle has
    // been unloaded since).
    AssetBundle* GetAssetBundle() const { return bundle_.Get(); }
    // The path as given to LoadFromFileAsync.
    const std::string& Path() const { return path_; }

  protected:
    void Work() override;
    void Finish() override;

  private:
    friend class AssetBundle;
    AssetBundleCreateRequest() = default;

    std::string path_;
    std::string key_;
    // Where the worker reads: a plain file, or bytes already taken from a zip package.
    std::filesystem::path file_;
    std::optional<base::Bytes> bytes_;
    std::string startError_;
    // Worker results.
    std::shared_ptr<BundleContents> contents_;
    std::string workError_;
    Handle<AssetBundle> bundle_;
};

}  // namespace engine
