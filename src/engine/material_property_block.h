/*
 * Holds one map per value type, filled by the setters and read back by name. The getters return a
 * neutral default for a missing name, so code that lays the block over a material has to ask the
 * Has methods whether a value was really set.
 */
#pragma once
// Per-renderer overrides of material properties: a renderer draws its shared material with the
// block's values on top, so many objects share one material (and batch) while each passes its
// own matrix or colour. A plain value; a renderer keeps a copy of the block it was given.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/handle.h"
#include "engine/matrix4x4.h"
#include "engine/texture2d.h"
#include "engine/vector4.h"

namespace engine {

class MaterialPropertyBlock {
  public:
    // Counts entries, not values: a texture set to null or a float set to 0 makes the block
    // non-empty. A new map has to be added here, whereas Clear covers it by itself.
    bool IsEmpty() const {
        return floats_.empty() && vectors_.empty() && colors_.empty() && matrices_.empty() &&
               textures_.empty() && vectorArrays_.empty();
    }
    void Clear() { *this = MaterialPropertyBlock(); }

    void SetFloat(std::string_view name, float v) { floats_[std::string(name)] = v; }
    void SetVector(std::string_view name, Vector4 v) { vectors_[std::string(name)] = v; }
    void SetColor(std::string_view name, Color v) { colors_[std::string(name)] = v; }
    void SetMatrix(std::string_view name, const Matrix4x4& v) { matrices_[std::string(name)] = v; }
    void SetTexture(std::string_view name, Texture2D* t) { textures_[std::string(name)] = t; }
    // Taken by value and moved in, so a caller that passes a temporary or a moved vector avoids
    // copying the elements.
    void SetVectorArray(std::string_view name, std::vector<Vector4> v) {
        vectorArrays_[std::string(name)] = std::move(v);
    }

    // Needed because a default can also be a real override: GetFloat gives 0 both for a stored 0
    // and for no entry.
    bool HasFloat(std::string_view name) const { return floats_.count(name) > 0; }
    bool HasVector(std::string_view name) const { return vectors_.count(name) > 0; }
    bool HasColor(std::string_view name) const { return colors_.count(name) > 0; }
    bool HasMatrix(std::string_view name) const { return matrices_.count(name) > 0; }

    float GetFloat(std::string_view name) const { return Find(floats_, name, 0.0f); }
    Vector4 GetVector(std::string_view name) const { return Find(vectors_, name, Vector4{}); }
    Color GetColor(std::string_view name) const { return Find(colors_, name, Color::Clear()); }
    Matrix4x4 GetMatrix(std::string_view name) const {
        return Find(matrices_, name, Matrix4x4::Identity());
    }
    // Does not use Find, which would return the stored handle instead of the pointer. Null means
    // either no entry or an entry without a texture.
    Texture2D* GetTexture(std::string_view name) const {
        auto it = textures_.find(name);
        return it == textures_.end() ? nullptr : it->second.Get();
    }
    // Returns a copy, unlike Material::GetVectorArray, so changing the result does not affect the
    // block.
    std::vector<Vector4> GetVectorArray(std::string_view name) const {
        return Find(vectorArrays_, name, std::vector<Vector4>{});
    }

  private:
    // The return type comes from the fallback, so the fallback must have the map's value type.
    // With 0 instead of 0.0f, V would be int and a stored 0.5 would come back as 0.
    template <class M, class V>
    static V Find(const M& map, std::string_view name, V fallback) {
        auto it = map.find(name);
        return it == map.end() ? fallback : it->second;
    }

    // std::less<> lets find and count take a string_view without building a std::string. The
    // setters still build one, as operator[] needs a real key.
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Matrix4x4, std::less<>> matrices_;
    std::map<std::string, Handle<Texture2D>, std::less<>> textures_;
    std::map<std::string, std::vector<Vector4>, std::less<>> vectorArrays_;
};

}  // namespace engine
