#pragma once
// A named list of scene objects attached to a LuaBehaviour in the scene: the view instance
// gets a field of that name holding the list. In scene files: {"name": ..., "value": [refs]}.

#include <string>
#include <vector>

#include "engine/field_codec.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace shell {

struct ListInjection {
    std::string name;
    std::vector<engine::Handle<engine::SceneObject>> value;
};

}  // namespace shell

namespace engine {

template <>
struct FieldCodec<shell::ListInjection> {
    using Refs = std::vector<Handle<SceneObject>>;
    static shell::ListInjection Read(const base::Json& v, RefReader& refs) {
        if (!v.is_object()) throw FieldError("expected an object with \"name\" and \"value\"");
        for (const auto& [key, unused] : v.items())
            if (key != "name" && key != "value") throw FieldError("unknown key \"" + key + "\"");
        shell::ListInjection out;
        if (auto it = v.find("name"); it != v.end())
            out.name = FieldCodec<std::string>::Read(*it, refs);
        if (auto it = v.find("value"); it != v.end()) out.value = FieldCodec<Refs>::Read(*it, refs);
        return out;
    }
    static base::Json Write(const shell::ListInjection& i, RefWriter& refs) {
        return base::Json{{"name", i.name}, {"value", FieldCodec<Refs>::Write(i.value, refs)}};
    }
};

}  // namespace engine
