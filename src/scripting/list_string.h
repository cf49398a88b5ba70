#pragma once
// A named list of strings attached to a LuaBehaviour (in the scene, or made and filled by the
// scripts with ListString.new()): the view instance gets a field of that name holding the list.
// In scene files: {"name": ..., "value": ["a", "b"]}.

#include <string>
#include <vector>

#include "engine/field_codec.h"

namespace shell {

struct ListString {
    std::string name;
    std::vector<std::string> value;
};

}  // namespace shell

namespace engine {

template <>
struct FieldCodec<shell::ListString> {
    using Strings = std::vector<std::string>;
    static shell::ListString Read(const base::Json& v, RefReader& refs) {
        if (!v.is_object()) throw FieldError("expected an object with \"name\" and \"value\"");
        for (const auto& [key, unused] : v.items())
            if (key != "name" && key != "value") throw FieldError("unknown key \"" + key + "\"");
        shell::ListString out;
        if (auto it = v.find("name"); it != v.end())
            out.name = FieldCodec<std::string>::Read(*it, refs);
        if (auto it = v.find("value"); it != v.end())
            out.value = FieldCodec<Strings>::Read(*it, refs);
        return out;
    }
    static base::Json Write(const shell::ListString& s, RefWriter& refs) {
        return base::Json{{"name", s.name}, {"value", FieldCodec<Strings>::Write(s.value, refs)}};
    }
};

}  // namespace engine
