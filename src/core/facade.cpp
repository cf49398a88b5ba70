/*
 * Stores the managers by name in function-local statics, made on first use. Entries are handles,
 * so one whose object is gone counts as free and can be registered again.
 */
#include "core/facade.h"

namespace shell {

std::map<std::string, base::Handle<engine::Object>, std::less<>>& Facade::Managers() {
    static std::map<std::string, base::Handle<engine::Object>, std::less<>> managers;
    return managers;
}

base::Handle<engine::SceneObject>& Facade::CachedHost() {
    static base::Handle<engine::SceneObject> host;
    return host;
}

engine::SceneObject* Facade::ManagerHost() {
    auto& host = CachedHost();
    // An empty or expired handle triggers a new search, so a failed lookup is tried again next
    // time.
    if (!host) host = base::Handle<engine::SceneObject>(engine::SceneObject::Find("GameManager"));
    return host.Get();
}

void Facade::AddManager(std::string_view name, engine::Object* object) {
    auto& reg = Managers();
    auto it = reg.find(name);
    if (it != reg.end() && it->second) return;
    reg[std::string(name)] = base::Handle<engine::Object>(object);
}

void Facade::RemoveManager(std::string_view name) {
    auto& reg = Managers();
    auto it = reg.find(name);
    if (it == reg.end()) return;
    // An object that is not a component is merely unregistered, not destroyed.
    if (auto* c = dynamic_cast<engine::Component*>(it->second.Get())) engine::Object::Destroy(c);
    reg.erase(it);
}

}  // namespace shell
