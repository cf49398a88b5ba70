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

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/color.h"
#include "engine/field_codec.h"
#include "engine/texture2d.h"

namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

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

    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value);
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
    std::set<std::string> keywords_;
};

// Vector4 fields of components (clip regions, borders) in files: four numbers.
template <>
struct FieldCodec<Vector4> {
    static Vector4 Read(const base::Json& v, RefReader&) {
        float f[4];
        detail::ReadFloats(v, f);
        return {f[0], f[1], f[2], f[3]};
    }
    static base::Json Write(Vector4 v, RefWriter&) {
        return base::Json::array({v.x, v.y, v.z, v.w});
    }
};

}  // namespace engine
