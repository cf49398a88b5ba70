/*
 * Keeps one record per component class and finds it by name or by C++ type. The classes_ vector
 * owns the records and both maps hold plain pointers to them, which survive growth of the vector
 * because each record is its own allocation. Field and message lookups walk from a class up its
 * base_ chain, so a derived entry hides a base entry of the same name.
 */
#include "engine/component_registry.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/component.h"

namespace engine {

std::unique_ptr<Component> ComponentRegistry::Class::Create() const {
    return factory_ ? factory_() : nullptr;
}

const ComponentRegistry::FieldInfo* ComponentRegistry::Class::FindField(
    std::string_view name) const {
    for (const Class* c = this; c; c = c->base_)
        for (auto& f : c->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

// FindField returns the nearest match, so the address comparison drops hidden fields: if a class
// and its base both have "speed", only the derived one is listed. The pointers lead into the
// fields_ vectors, so adding a field later can invalidate them.
std::vector<const ComponentRegistry::FieldInfo*> ComponentRegistry::Class::AllFields() const {
    std::vector<const FieldInfo*> out;
    for (const Class* c = this; c; c = c->base_)
        for (auto& f : c->fields_)
            if (FindField(f.name) == &f) out.push_back(&f);
    return out;
}

const ComponentRegistry::MessageHandler* ComponentRegistry::Class::FindMessage(
    std::string_view name) const {
    for (const Class* c = this; c; c = c->base_)
        if (auto it = c->messages_.find(std::string(name)); it != c->messages_.end())
            return &it->second;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

// When two types share a short name, both get a record reachable by type, but the name still finds
// the first.
ComponentRegistry::Class& ComponentRegistry::Add(std::string name, std::type_index type) {
    classes_.push_back(std::unique_ptr<Class>(new Class(name, type)));
    Class* c = classes_.back().get();
    byType_[type] = c;
    // An automatic name never takes over a name registered explicitly.
    byName_.try_emplace(std::move(name), c);
    return *c;
}

std::vector<const ComponentRegistry::Class*> ComponentRegistry::Classes() const {
    std::vector<const Class*> out;
    out.reserve(classes_.size());
    for (const auto& c : classes_) out.push_back(c.get());
    return out;
}

const ComponentRegistry::Class* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentRegistry::Class* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// typeid gives the dynamic type, so an unregistered subclass yields nullptr even if its base is
// registered.
const ComponentRegistry::Class* ComponentRegistry::ClassOf(const Component& c) const {
    return Find(std::type_index(typeid(c)));
}

std::string ComponentRegistry::ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : type.name();
    // Template arguments may hold '::' too; cut at the last one outside angle brackets.
    int depth = 0;
    // Start of the last top-level segment: for "engine::Handle<engine::Mesh>" the first "::" sets
    // it to 8 and the one inside the brackets is ignored, leaving "Handle<engine::Mesh>".
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char ch = name[i];
        if (ch == '<')
            ++depth;
        else if (ch == '>')
            --depth;
        else if (depth == 0 && ch == ':' && i + 1 < name.size() && name[i + 1] == ':')
            cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace engine
