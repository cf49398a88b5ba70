#pragma once
// Turns an index entry's bytes into an asset of the entry's type. Safe on a worker thread:
// it touches no engine state (references between assets are resolved later, on the main
// thread, when the asset joins its bundle).

#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/bundle_contents.h"

namespace engine {

class AssetDecoder {
  public:
    struct Decoded {
        std::unique_ptr<Asset> asset;
        // Faults that did not stop the asset (a manifest's dependency cycle), to be logged.
        std::vector<std::string> warnings;
    };

    // Reads and decodes one asset of the bundle; the error is one line naming the bundle file,
    // the entry and the fault.
    static base::Result<Decoded> Load(const BundleContents& bundle, const BundleAssetInfo& info);
    static base::Result<Decoded> Decode(const BundleAssetInfo& info, base::Bytes data,
                                        const std::string& source);
};

}  // namespace engine
