#pragma once
// A scene stored in a bundle. Scenes are not instantiated from the asset: once the bundle is
// loaded, the scene manager loads the scene by name (through BundleSceneSource). A typed load
// of SceneAsset answers this record, which holds the scene's JSON text.

#include <string>

#include "engine/asset.h"

namespace engine {

class SceneAsset : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Scene;

    SceneAsset(std::string name, std::string text, std::string source)
        : Asset(std::move(name), AssetType::Scene),
          text_(std::move(text)),
          source_(std::move(source)) {}

    const std::string& Text() const { return text_; }
    // "<bundle file>!<entry>", as error lines name it.
    const std::string& Source() const { return source_; }

  private:
    std::string text_;
    std::string source_;
};

}  // namespace engine
