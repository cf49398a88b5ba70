#pragma once
// A sprite atlas: one texture and the named sprites cut from it. Bundles carry atlases as JSON
// (docs/bundle-format.md):
//
//   { "texture": "ui_atlas", "pixelsPerUnit": 100, "material": "ui_atlas_mat",
//     "sprites": [ { "name": "button", "rect": [0, 0, 64, 32], "pivot": [0.5, 0.5],
//                    "border": [8, 8, 8, 8] } ] }
//
// The texture and the sprites' shared material (optional) are looked up by name when the atlas
// joins its bundle, like a material's texture.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/material.h"
#include "engine/sprite.h"
#include "engine/texture2d.h"

namespace engine {

class SpriteAtlas : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::SpriteAtlas;

    explicit SpriteAtlas(std::string name) : Asset(std::move(name), AssetType::SpriteAtlas) {}
    ~SpriteAtlas() override;

    static base::Result<std::unique_ptr<SpriteAtlas>> FromJson(std::string name,
                                                               const base::Json& json,
                                                               const std::string& source);
    static base::Result<std::unique_ptr<SpriteAtlas>> Parse(std::string name, std::string_view text,
                                                            const std::string& source);

    // The sprite by exact name, else ignoring letter case; nullptr when there is none.
    Sprite* GetSprite(std::string_view name) const;
    std::vector<Sprite*> GetSprites() const;
    int SpriteCount() const { return static_cast<int>(sprites_.size()); }
    Sprite* AddSprite(std::unique_ptr<Sprite> sprite);

    Texture2D* GetTexture() const { return texture_.Get(); }
    void SetTexture(Texture2D* texture);
    const std::string& TextureReference() const { return textureRef_; }
    // The material every sprite of the atlas is drawn with (nullptr when it names none).
    Material* GetMaterial() const { return material_.Get(); }
    void SetMaterial(Material* material) { material_ = material; }

    std::vector<std::string> ResolveReferences(const Resolver& find) override;

  protected:
    void OnUnloaded() override;

  private:
    // Cuts every sprite rectangle to the texture, one fault line for each it had to cut.
    void CutSpritesToTexture(std::vector<std::string>& faults);

    std::string textureRef_;
    Handle<Texture2D> texture_;
    std::string materialRef_;
    Handle<Material> material_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
};

}  // namespace engine
