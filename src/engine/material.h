#pragma once
// A material: a shader name, a render queue and named shader properties (floats, colours,
// vectors, textures). Bundles carry materials as JSON (docs/bundle-format.md):
//
//   { "shader": "UI/Default", "renderQueue": 3000,
//     "floats": { "_Cutoff": 0.5 }, "colors": { "_Color": [1, 1, 1, 1] },
//     "vectors": { "_Offset": [0, 0, 0, 0] }, "textures": { "_MainTex": "logo" },
//     "keywords": ["FOG_ON"] }
//
// Texture names are looked up when the material joins its bundle: in the same bundle first,
// then in every loaded bundle (a material's bundle depends on its textures' bundles).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/color.h"
#include "engine/matrix4x4.h"
#include "engine/texture2d.h"
#include "engine/vector2.h"
#include "engine/vector4.h"

namespace engine {

class Material : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Material;

    explicit Material(std::string name, std::string shader = "Standard");
    // A copy with the same shader and properties (a renderer's own instance of a shared
    // material); named like the original with " (Instance)" appended.
    Material(const Material& source);
    Material& operator=(const Material&) = delete;

    static base::Result<std::unique_ptr<Material>> FromJson(std::string name,
                                                            const base::Json& json,
                                                            const std::string& source);
    static base::Result<std::unique_ptr<Material>> Parse(std::string name, std::string_view text,
                                                         const std::string& source);

    const std::string& Shader() const { return shader_; }
    void SetShader(std::string shader) { shader_ = std::move(shader); }
    int renderQueue = -1;  // -1: the shader's own
    // The queue it draws in: its own, else its shader's.
    int RenderQueue() const;

    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value);
    // Arrays of vectors (a bone palette, a set of positions), set whole; setting one of the
    // same length again reuses its storage.
    const std::vector<Vector4>& GetVectorArray(std::string_view name) const;
    void SetVectorArray(std::string_view name, const std::vector<Vector4>& values);
    Matrix4x4 GetMatrix(std::string_view name) const;
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    // Where a texture property's image starts and how often it repeats: offset (0, 0) and
    // scale (1, 1) unless set.
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 offset);
    Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 scale);
    Texture2D* GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Texture2D* texture);
    // The texture name a property asked for in the file, whether it resolved or not.
    std::optional<std::string> TextureReference(std::string_view name) const;

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }

    // "color" is "_Color"; "mainTexture" is "_MainTex".
    Color color() const { return GetColor("_Color"); }
    Texture2D* mainTexture() const { return GetTexture("_MainTex"); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale("_MainTex", scale); }

    std::vector<std::string> ResolveReferences(const Resolver& find) override;

  private:
    struct TextureSlot {
        std::string reference;
        Handle<Texture2D> texture;
    };
    std::string shader_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, TextureSlot, std::less<>> textures_;
    std::map<std::string, std::vector<Vector4>, std::less<>> vectorArrays_;
    std::map<std::string, Matrix4x4, std::less<>> matrices_;
    // Offset (x, y) and scale (z, w) of each texture property that set one.
    std::map<std::string, Vector4, std::less<>> textureST_;
    std::set<std::string> keywords_;
};

}  // namespace engine
