#pragma once
// How a serialized field's C++ type is read from and written to a scene or template file.
// Covered: bool, integers, floating point, enums (as their number), strings, the math types,
// vectors of any covered type, handles to scene objects and components (as references) and
// handles to assets (as {"$asset": "name"}, found in the loaded bundles).
// Another type is covered by specialising FieldCodec<T> with Read and Write.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "engine/asset.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/quaternion.h"
#include "engine/rect.h"
#include "engine/ref_reader.h"
#include "engine/ref_writer.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "engine/vector4.h"

namespace engine {

class Component;
class SceneObject;

template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
// A scene object named for a component field stands for its component of that type, a
// component named for a scene-object field for its object.
SceneObject* OwnerOf(Object* target);
Component* FindComponentOf(Object* target, bool (*match)(Component*));
// The asset that {"$asset": "name"} names in the loaded bundles, in load order, of the type
// asked for; throws FieldError when none has it. Other values answer nullptr (not an asset
// reference).
Asset* FindAsset(const base::Json& value, AssetType type);
}  // namespace detail

namespace detail {
// A JSON integer the type T holds exactly; a FieldError naming T's range otherwise (a file's
// 4294967297 must not become the int 1).
template <class T>
T ReadInteger(const base::Json& v) {
    if (!v.is_number_integer())
        throw FieldError("expected an integer, got " + std::string(v.type_name()));
    using L = std::numeric_limits<T>;
    const bool fits =
        v.is_number_unsigned()
            ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(L::max())
            : (v.get<std::int64_t>() >= static_cast<std::int64_t>(L::min()) &&
               (v.get<std::int64_t>() < 0 || static_cast<std::uint64_t>(v.get<std::int64_t>()) <=
                                                 static_cast<std::uint64_t>(L::max())));
    if (!fits)
        throw FieldError(v.dump() + " is out of range (" + std::to_string(L::min()) + " to " +
                         std::to_string(L::max()) + ")");
    return v.get<T>();
}
inline float ReadFloat(const base::Json& v) {
    if (!v.is_number()) throw FieldError("expected a number, got " + std::string(v.type_name()));
    // A finite number beyond a float's range would become an infinity.
    if (std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
        throw FieldError(v.dump() + " is out of range for a float");
    return v.get<float>();
}
template <std::size_t N>
void ReadFloats(const base::Json& v, float (&out)[N]) {
    if (!v.is_array() || v.size() != N)
        throw FieldError("expected an array of " + std::to_string(N) + " numbers");
    for (std::size_t i = 0; i < N; ++i) out[i] = ReadFloat(v[i]);
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(const base::Json& v, RefReader&) {
        if (!v.is_boolean())
            throw FieldError("expected true or false, got " + std::string(v.type_name()));
        return v.get<bool>();
    }
    static base::Json Write(bool v, RefWriter&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Read(const base::Json& v, RefReader&) { return detail::ReadInteger<T>(v); }
    static base::Json Write(T v, RefWriter&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Read(const base::Json& v, RefReader&) {
        if constexpr (std::is_same_v<T, float>) {
            return detail::ReadFloat(v);
        } else {
            if (!v.is_number())
                throw FieldError("expected a number, got " + std::string(v.type_name()));
            return v.get<T>();
        }
    }
    static base::Json Write(T v, RefWriter&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T Read(const base::Json& v, RefReader&) {
        return static_cast<T>(detail::ReadInteger<std::underlying_type_t<T>>(v));
    }
    static base::Json Write(T v, RefWriter&) { return static_cast<std::underlying_type_t<T>>(v); }
};

template <>
struct FieldCodec<std::string> {
    static std::string Read(const base::Json& v, RefReader&) {
        if (!v.is_string())
            throw FieldError("expected a string, got " + std::string(v.type_name()));
        return v.get<std::string>();
    }
    static base::Json Write(const std::string& v, RefWriter&) { return v; }
};

template <>
struct FieldCodec<Vector2> {
    static Vector2 Read(const base::Json& v, RefReader&) {
        float f[2];
        detail::ReadFloats(v, f);
        return {f[0], f[1]};
    }
    static base::Json Write(Vector2 v, RefWriter&) { return base::Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vector3> {
    static Vector3 Read(const base::Json& v, RefReader&) {
        float f[3];
        detail::ReadFloats(v, f);
        return {f[0], f[1], f[2]};
    }
    static base::Json Write(Vector3 v, RefWriter&) { return base::Json::array({v.x, v.y, v.z}); }
};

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

template <>
struct FieldCodec<Quaternion> {
    static Quaternion Read(const base::Json& v, RefReader&) {
        float f[4];
        detail::ReadFloats(v, f);
        return Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
    }
    static base::Json Write(Quaternion v, RefWriter&) {
        return base::Json::array({v.x, v.y, v.z, v.w});
    }
};

template <>
struct FieldCodec<Color> {
    static Color Read(const base::Json& v, RefReader&) {
        if (v.is_array() && v.size() == 3) {
            float f[3];
            detail::ReadFloats(v, f);
            return {f[0], f[1], f[2], 1};
        }
        float f[4];
        detail::ReadFloats(v, f);
        return {f[0], f[1], f[2], f[3]};
    }
    static base::Json Write(Color v, RefWriter&) { return base::Json::array({v.r, v.g, v.b, v.a}); }
};

template <>
struct FieldCodec<Rect> {
    static Rect Read(const base::Json& v, RefReader&) {
        float f[4];
        detail::ReadFloats(v, f);
        return {f[0], f[1], f[2], f[3]};
    }
    static base::Json Write(Rect v, RefWriter&) {
        return base::Json::array({v.x, v.y, v.width, v.height});
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::vector<T> Read(const base::Json& v, RefReader& refs) {
        if (!v.is_array()) throw FieldError("expected an array, got " + std::string(v.type_name()));
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                out.push_back(FieldCodec<T>::Read(v[i], refs));
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        return out;
    }
    static base::Json Write(const std::vector<T>& v, RefWriter& refs) {
        base::Json out = base::Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::Write(e, refs));
        return out;
    }
};

template <class T>
struct FieldCodec<Handle<T>> {
    static Handle<T> Read(const base::Json& v, RefReader& refs) {
        if constexpr (std::is_base_of_v<Asset, T>) {
            if (Asset* asset = detail::FindAsset(v, T::kAssetType)) {
                T* typed = dynamic_cast<T*>(asset);
                if (!typed)
                    throw FieldError("asset reference does not name a " +
                                     std::string(Asset::TypeName(T::kAssetType)));
                return Handle<T>(typed);
            }
        }
        Object* target = refs.Resolve(v);
        if (!target) return {};
        T* typed = Find(target);
        if (!typed) throw FieldError("reference does not name a " + std::string(Kind()));
        return Handle<T>(typed);
    }
    static base::Json Write(const Handle<T>& h, RefWriter& refs) { return refs.Write(h.Get()); }

  private:
    static const char* Kind() {
        if constexpr (std::is_base_of_v<Asset, T>) return "asset of the field's type";
        return std::is_same_v<T, SceneObject> ? "scene object" : "component of the field's type";
    }
    static T* Find(Object* target);
};

template <class T>
T* FieldCodec<Handle<T>>::Find(Object* target) {
    if constexpr (std::is_same_v<T, SceneObject>) {
        return detail::OwnerOf(target);
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return static_cast<T*>(detail::FindComponentOf(
            target, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
    } else if constexpr (std::is_base_of_v<Object, T>) {
        // Copies of live objects keep their assets through "$ext" references.
        return dynamic_cast<T*>(target);
    } else {
        return nullptr;
    }
}

}  // namespace engine
