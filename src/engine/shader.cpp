/*
 * Keeps one process-wide table of shaders by name and fills it on demand. Reading a field goes
 * through Shader::Find, so equal names in different scenes give the same object, and an unknown
 * name creates a shader instead of failing.
 */
#include "engine/shader.h"

#include <map>
#include <mutex>

namespace engine {

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// Matches are case-sensitive: "UI/Default" and "Unlit/Transparent" give 3000, "Standard" gives
// 2000.
int DefaultQueue(std::string_view name) {
    for (std::string_view family : {"UI/", "Sprites/", "Particles/", "Legacy Shaders/Particles/"})
        if (name.substr(0, family.size()) == family) return 3000;
    if (name.find("Transparent") != std::string_view::npos) return 3000;
    return 2000;
}

}  // namespace

// Reads name_, not the moved-from parameter; name_ must stay declared before renderQueue_.
Shader::Shader(PassKey, std::string name)
    : name_(std::move(name)), renderQueue_(DefaultQueue(name_)) {}

Shader* Shader::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    auto it = lib.shaders.find(name);
    if (it == lib.shaders.end())
        it = lib.shaders
                 .emplace(std::string(name), std::make_unique<Shader>(PassKey{}, std::string(name)))
                 .first;
    // The map owns shaders through unique_ptr and drops none, so this pointer outlives the lock.
    return it->second.get();
}

Handle<Shader> FieldCodec<Handle<Shader>>::Read(const base::Json& v, RefReader&) {
    if (v.is_null()) return {};
    if (!v.is_string())
        throw FieldError("expected a shader name, got " + std::string(v.type_name()));
    return Handle<Shader>(Shader::Find(v.get_ref<const std::string&>()));
}

base::Json FieldCodec<Handle<Shader>>::Write(const Handle<Shader>& h, RefWriter&) {
    return h ? base::Json(h->Name()) : base::Json();
}

}  // namespace engine
