/*
 * Finds the object that a handle field's value stands for. OwnerOf and FindComponentOf work on an
 * already resolved target and answer null when nothing fits. FindAsset instead searches the loaded
 * bundles by name and throws once a value has the "$asset" key but can't be satisfied.
 */
#include "engine/field_codec.h"

#include "engine/asset_bundle.h"
#include "engine/scene_object.h"

namespace engine::detail {

SceneObject* OwnerOf(Object* target) {
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o;
    if (auto* c = dynamic_cast<Component*>(target)) return &c->Owner();
    return nullptr;
}

Component* FindComponentOf(Object* target, bool (*match)(Component*)) {
    // The target itself is preferred to another matching component of its owner.
    if (auto* c = dynamic_cast<Component*>(target); c && match(c)) return c;
    SceneObject* o = OwnerOf(target);
    if (!o) return nullptr;
    for (auto& c : o->Components())
        if (c->IsAlive() && match(c.get())) return c.get();
    return nullptr;
}

Asset* FindAsset(const base::Json& value, AssetType type) {
    if (!value.is_object()) return nullptr;
    auto it = value.find("$asset");
    if (it == value.end()) return nullptr;
    if (value.size() != 1 || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw FieldError("expected an asset reference {\"$asset\": \"name\"}");
    const std::string& name = it->get_ref<const std::string&>();
    for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        if (!bundle->Contains(name)) continue;
        // A null from LoadAsset doesn't end the search: a later bundle may hold the name with the
        // right type.
        if (Asset* a = bundle->LoadAsset(name, type)) return a;
    }
    throw FieldError("asset \"" + name + "\" of type " + Asset::TypeName(type) +
                     " is in no loaded bundle");
}

}  // namespace engine::detail
