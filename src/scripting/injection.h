#pragma once
// A named scene object attached to a LuaBehaviour in the scene: the view instance gets a field
// of that name holding the object. In scene files: {"name": "btnOk", "value": {"$ref": ...}}.

#include <string>

#include "engine/field_codec.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace shell {

struct Injection {
    std::string name;
    engine::Handle<engine::SceneObject> value;
};

}  // namespace shell

namespace engine {

template <>
struct FieldCodec<shell::Injection> {
    static shell::Injection Read(const base::Json& v, RefReader& refs) {
        if (!v.is_object()) throw FieldError("expected an object with \"name\" and \"value\"");
        for (const auto& [key, unused] : v.items())
            if (key != "name" && key != "value") throw FieldError("unknown key \"" + key + "\"");
        shell::Injection out;
        if (auto it = v.find("name"); it != v.end())
            out.name = FieldCodec<std::string>::Read(*it, refs);
        if (auto it = v.find("value"); it != v.end())
            out.value = FieldCodec<Handle<SceneObject>>::Read(*it, refs);
        return out;
    }
    static base::Json Write(const shell::Injection& i, RefWriter& refs) {
        return base::Json{{"name", i.name},
                          {"value", FieldCodec<Handle<SceneObject>>::Write(i.value, refs)}};
    }
};

}  // namespace engine
