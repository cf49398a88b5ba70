#pragma once
// A text or raw byte asset (the index types "text" and "bytes"): the bytes as stored, readable
// as text.

#include <string_view>

#include "base/bytes.h"
#include "engine/asset.h"

namespace engine {

class TextAsset : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::TextAsset;

    TextAsset(std::string name, base::Bytes bytes, bool binary = false)
        : Asset(std::move(name), AssetType::TextAsset), bytes_(std::move(bytes)), binary_(binary) {}

    std::string_view Text() const { return base::AsText(bytes_); }
    const base::Bytes& Bytes() const { return bytes_; }
    // Whether it was packed as "bytes" rather than "text".
    bool IsBinary() const { return binary_; }

  private:
    base::Bytes bytes_;
    bool binary_;
};

}  // namespace engine
