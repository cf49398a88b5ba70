/*
 * Loads a set of assets from one bundle in two stages. Work decodes the items that were not
 * cached, using only contents_ and items_. Finish then has the bundle look up or adopt each asset
 * and stores handles in results_, which the getters read.
 */
#include "engine/asset_bundle_request.h"

#include "engine/asset_bundle.h"
#include "engine/bundle_contents.h"
#include "engine/log.h"

namespace engine {

Asset* AssetBundleRequest::GetAsset() const {
    // Handles that no longer resolve are passed over, so this is the first asset still alive.
    for (const auto& r : results_)
        if (Asset* a = r.Get()) return a;
    return nullptr;
}

std::vector<Asset*> AssetBundleRequest::GetAllAssets() const {
    std::vector<Asset*> out;
    for (const auto& r : results_)
        if (Asset* a = r.Get()) out.push_back(a);
    return out;
}

void AssetBundleRequest::Work() {
    std::size_t done = 0;
    for (auto& item : items_) {
        if (!item.cached) item.decoded = AssetDecoder::Load(*contents_, *item.info);
        ++done;
        ReportProgress(static_cast<float>(done) / static_cast<float>(items_.size()));
    }
}

void AssetBundleRequest::Finish() {
    AssetBundle* bundle = bundle_.Get();
    if (!bundle) {
        // A request with no items had nothing to lose, so it ends without an error.
        if (!items_.empty())
            SetError("AssetBundle '" + contents_->Path() +
                     "' was unloaded before its asset loaded");
        return;
    }
    for (auto& item : items_) {
        Asset* asset = nullptr;
        if (item.cached) {
            asset = bundle->LoadInfo(*item.info);
        } else if (item.decoded) {
            asset = bundle->Adopt(*item.info, std::move(*item.decoded));
        } else {
            const std::string line =
                "AssetBundle asset couldn't be loaded: " + item.decoded.Error();
            // One bad item does not stop the others: each failure is logged, but the request keeps
            // only the first as its error.
            if (Error().empty()) SetError(line);
            Log::Error(line);
        }
        if (asset) results_.emplace_back(asset);
    }
}

}  // namespace engine
