/*
 * Loads materials from JSON and stores their named properties in one map per kind of value, so the
 * same name may exist as both a float and a colour. Parse turns text into JSON and hands it to
 * FromJson, which fills a new material but leaves each texture as a name only. ResolveReferences
 * must then run to turn those names into textures; until it does, GetTexture has nothing to return
 * for them. Getters answer an unknown name with a neutral default instead of an error, while
 * setters create the entry or overwrite it.
 */
#include "engine/material.h"

#include "engine/asset_json.h"
#include "engine/shader.h"

namespace engine {

Material::Material(std::string name, std::string shader)
    : Asset(std::move(name), AssetType::Material), shader_(std::move(shader)) {}

// The Asset base is built afresh with its own name rather than copied, so copying an instance
// appends a second " (Instance)". A renderQueue of -1 is copied as it is, so the copy also goes on
// following its shader. Texture slots are copied with their handles, so already resolved textures
// need no second lookup.
Material::Material(const Material& source)
    : Asset(source.Name() + " (Instance)", AssetType::Material),
      renderQueue(source.renderQueue),
      shader_(source.shader_),
      floats_(source.floats_),
      colors_(source.colors_),
      vectors_(source.vectors_),
      textures_(source.textures_),
      vectorArrays_(source.vectorArrays_),
      matrices_(source.matrices_),
      textureST_(source.textureST_),
      keywords_(source.keywords_) {}

base::Result<std::unique_ptr<Material>> Material::Parse(std::string name, std::string_view text,
                                                        const std::string& source) {
    base::Json json;
    std::string error;
    if (!AssetJson::ParseText(text, source, json, error))
        return base::Result<std::unique_ptr<Material>>::Fail(error);
    return FromJson(std::move(name), json, source);
}

base::Result<std::unique_ptr<Material>> Material::FromJson(std::string name, const base::Json& json,
                                                           const std::string& source) {
    using R = base::Result<std::unique_ptr<Material>>;
    std::string error;
    if (!AssetJson::CheckKeys(
            json, {"shader", "renderQueue", "floats", "colors", "vectors", "textures", "keywords"},
            source, error))
        return R::Fail(error);
    // The material is filled in place and owned here until the end, so a failure at any later step
    // destroys it and the caller never sees a half-read one.
    auto m = std::make_unique<Material>(std::move(name));
    if (json.contains("shader") &&
        !AssetJson::String(json["shader"], source + ": shader", m->shader_, error))
        return R::Fail(error);
    if (json.contains("renderQueue")) {
        long long q = 0;
        // -1 is accepted because it means "use the shader's queue". Both bounds fit in an int, so
        // the cast below loses nothing.
        if (!AssetJson::Integer(json["renderQueue"], source + ": renderQueue", -1, 5000, q, error))
            return R::Fail(error);
        m->renderQueue = static_cast<int>(q);
    }
    // Runs read on each entry of one optional section and stops at the first failure, with error
    // already filled in. A missing section counts as success. The path passed along names the
    // exact entry: source "a.json" and property _Cutoff give "a.json: floats._Cutoff".
    auto section = [&](const char* key, auto&& read) -> bool {
        if (!json.contains(key)) return true;
        const auto& obj = json[key];
        const std::string where = source + ": " + key;
        if (!obj.is_object()) {
            error = where + ": expected an object";
            return false;
        }
        for (const auto& [prop, value] : obj.items())
            if (!read(prop, value, where + "." + prop)) return false;
        return true;
    };
    std::vector<float> f;
    if (!section("floats", [&](const std::string& p, const base::Json& v, const std::string& w) {
            float x = 0;
            if (!AssetJson::Number(v, w, x, error)) return false;
            m->floats_[p] = x;
            return true;
        }))
        return R::Fail(error);
    if (!section("colors", [&](const std::string& p, const base::Json& v, const std::string& w) {
            if (!AssetJson::Floats(v, 4, w, f, error, 3)) return false;
            // Three numbers make an opaque colour: [1, 0, 0] is stored with alpha 1.
            m->colors_[p] = Color(f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f);
            return true;
        }))
        return R::Fail(error);
    if (!section("vectors", [&](const std::string& p, const base::Json& v, const std::string& w) {
            if (!AssetJson::Floats(v, 4, w, f, error, 2)) return false;
            // Short vectors are padded with zeros before all four elements are read: [1, 2]
            // becomes (1, 2, 0, 0).
            f.resize(4, 0.0f);
            m->vectors_[p] = Vector4{f[0], f[1], f[2], f[3]};
            return true;
        }))
        return R::Fail(error);
    if (!section("textures", [&](const std::string& p, const base::Json& v, const std::string& w) {
            std::string ref;
            // A null texture is valid and stores an empty reference: the property exists, but
            // ResolveReferences has nothing to look up.
            if (!v.is_null() && !AssetJson::String(v, w, ref, error)) return false;
            m->textures_[p] = TextureSlot{ref, {}};
            return true;
        }))
        return R::Fail(error);
    if (json.contains("keywords")) {
        const auto& k = json["keywords"];
        if (!k.is_array()) return R::Fail(source + ": keywords: expected an array of strings");
        for (const auto& v : k) {
            if (!v.is_string()) return R::Fail(source + ": keywords: expected an array of strings");
            // keywords_ is a set, so a repeated keyword is kept once.
            m->keywords_.insert(v.get<std::string>());
        }
    }
    return m;
}

// Looks up each texture still known only by name and returns one message per failure, without
// stopping at the first. A failed slot keeps its reference, so a later call tries it again, while
// resolved slots are skipped.
std::vector<std::string> Material::ResolveReferences(const Resolver& find) {
    std::vector<std::string> faults;
    for (auto& [prop, slot] : textures_) {
        if (slot.reference.empty() || slot.texture) continue;
        // An asset of another type casts to null and is reported as not found.
        auto* tex = dynamic_cast<Texture2D*>(find(slot.reference, AssetType::Texture2D));
        if (tex)
            slot.texture = tex;
        else
            faults.push_back("material '" + Name() + "': texture '" + slot.reference + "' of " +
                             prop + " not found");
    }
    return faults;
}

// Textures set to null still count as properties. Offsets and scales in textureST_ do not, so
// setting only those leaves the answer unchanged.
bool Material::HasProperty(std::string_view name) const {
    return floats_.count(name) || colors_.count(name) || vectors_.count(name) ||
           textures_.count(name) || vectorArrays_.count(name) || matrices_.count(name);
}

// An explicit queue wins, 0 included. Otherwise the shader is looked up by name on each call, so a
// SetShader takes effect at once; 2000 is used when no such shader is found.
int Material::RenderQueue() const {
    if (renderQueue >= 0) return renderQueue;
    const engine::Shader* s = engine::Shader::Find(shader_);
    return s ? s->RenderQueue() : 2000;
}

const std::vector<Vector4>& Material::GetVectorArray(std::string_view name) const {
    // Static because the function returns a reference, which must stay valid for unknown names
    // too.
    static const std::vector<Vector4> kNone;
    auto it = vectorArrays_.find(name);
    return it == vectorArrays_.end() ? kNone : it->second;
}
void Material::SetVectorArray(std::string_view name, const std::vector<Vector4>& values) {
    auto it = vectorArrays_.find(name);
    if (it == vectorArrays_.end())
        vectorArrays_.emplace(std::string(name), values);
    else
        it->second.assign(values.begin(), values.end());
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
    auto it = matrices_.find(name);
    // Identity, not the all-zero default of Matrix4x4, so that an unset matrix leaves points where
    // they are.
    return it == matrices_.end() ? Matrix4x4::Identity() : it->second;
}
void Material::SetMatrix(std::string_view name, const Matrix4x4& value) {
    matrices_[std::string(name)] = value;
}

// In textureST_, x and y hold the offset and z and w the scale. The four accessors must agree on
// this order.
Vector2 Material::GetTextureOffset(std::string_view name) const {
    auto it = textureST_.find(name);
    return it == textureST_.end() ? Vector2{0, 0} : Vector2{it->second.x, it->second.y};
}
void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    auto it = textureST_.find(name);
    if (it == textureST_.end())
        it = textureST_.emplace(std::string(name), Vector4{0, 0, 1, 1}).first;
    it->second.x = offset.x;
    it->second.y = offset.y;
}
Vector2 Material::GetTextureScale(std::string_view name) const {
    auto it = textureST_.find(name);
    return it == textureST_.end() ? Vector2{1, 1} : Vector2{it->second.z, it->second.w};
}
void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    auto it = textureST_.find(name);
    if (it == textureST_.end())
        it = textureST_.emplace(std::string(name), Vector4{0, 0, 1, 1}).first;
    it->second.z = scale.x;
    it->second.w = scale.y;
}

// A stored 0 and a missing float look alike here; HasProperty tells them apart if no other kind
// uses the name.
float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}
void Material::SetFloat(std::string_view name, float value) {
    floats_[std::string(name)] = value;
}

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::Clear() : it->second;
}
void Material::SetColor(std::string_view name, Color value) {
    colors_[std::string(name)] = value;
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vector4{} : it->second;
}
void Material::SetVector(std::string_view name, Vector4 value) {
    vectors_[std::string(name)] = value;
}

Texture2D* Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.texture.Get();
}
// Handle and reference change together. Passing null also clears the reference; otherwise the next
// ResolveReferences would bring the old texture back.
void Material::SetTexture(std::string_view name, Texture2D* texture) {
    auto& slot = textures_[std::string(name)];
    slot.texture = texture;
    slot.reference = texture ? texture->Name() : std::string();
}

// nullopt means there is no such property, while an empty string means the property exists but
// names no texture.
std::optional<std::string> Material::TextureReference(std::string_view name) const {
    auto it = textures_.find(name);
    if (it == textures_.end()) return std::nullopt;
    return it->second.reference;
}

}  // namespace engine
