/*
 * Ends the life of an asset in two steps: it is first marked destroyed and told so, and its memory
 * is released later by FreeBuried. One static store holds both the assets that outlived their
 * bundle and the objects waiting to be released. Ownership moves from a bundle or from the
 * detached list into the buried list, so a destroyed asset is not deleted while its own method is
 * running. The type name table serves lookups in both directions.
 */
#include "engine/asset.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/asset_bundle.h"

namespace engine {

namespace {

struct Store {
    // Assets left alive by AssetBundle::Unload(false).
    std::vector<std::unique_ptr<Asset>> detached;
    // Destroyed objects whose memory goes at the next frame start.
    std::vector<std::unique_ptr<Object>> buried;
};

Store& TheStore() {
    static Store store;
    return store;
}

struct TypeNameEntry {
    AssetType type;
    const char* name;
};
constexpr std::array<TypeNameEntry, 12> kTypeNames{{
    {AssetType::Any, "Object"},
    {AssetType::TextAsset, "TextAsset"},
    {AssetType::Texture2D, "Texture2D"},
    {AssetType::AudioClip, "AudioClip"},
    {AssetType::ObjectTemplate, "GameObject"},
    {AssetType::Material, "Material"},
    {AssetType::Mesh, "Mesh"},
    {AssetType::SpriteAtlas, "SpriteAtlas"},
    {AssetType::Sprite, "Sprite"},
    {AssetType::Scene, "SceneAsset"},
    {AssetType::AssetBundleManifest, "AssetBundleManifest"},
    {AssetType::Font, "Font"},
}};

}  // namespace

const char* Asset::TypeName(AssetType type) {
    for (const auto& e : kTypeNames)
        if (e.type == type) return e.name;
    return "Object";
}

std::optional<AssetType> Asset::ParseTypeName(std::string_view name) {
    for (const auto& e : kTypeNames)
        if (name == e.name) return e.type;
    // Two extra spellings are accepted here that TypeName never gives back: "Texture" parses to
    // Texture2D, whose name is then "Texture2D".
    if (name == "Texture") return AssetType::Texture2D;
    if (name == "ObjectTemplate") return AssetType::ObjectTemplate;
    return std::nullopt;
}

void Asset::UnloadAsset(Object* object) {
    auto* asset = dynamic_cast<Asset*>(object);
    if (!asset || !asset->IsAlive()) return;
    asset->DestroyAsset();
}

void Asset::MarkUnloaded(Asset& asset) {
    if (!asset.IsAlive()) return;
    // Marking comes first, so an OnUnloaded that leads back to this asset stops at the check above
    // and the hook runs once.
    asset.MarkDestroyed();
    asset.OnUnloaded();
}

void Asset::DestroyAsset() {
    if (!IsAlive()) return;
    MarkUnloaded(*this);
    if (bundle_) {
        // The bundle hands back its owning pointer; it will read a fresh copy next time.
        if (auto owned = bundle_->Forget(*this)) Bury(std::move(owned));
        return;
    }
    auto& detached = TheStore().detached;
    auto it = std::find_if(detached.begin(), detached.end(),
                           [this](const std::unique_ptr<Asset>& a) { return a.get() == this; });
    // An asset in neither place, such as a sub-asset held by another asset, is only marked; its
    // owner keeps the memory.
    if (it != detached.end()) {
        // Erasing the slot while it still owned the asset would delete this object in the middle
        // of its own method.
        std::unique_ptr<Asset> owned = std::move(*it);
        detached.erase(it);
        Bury(std::move(owned));
    }
}

int Asset::UnloadUnusedAssets() {
    auto& detached = TheStore().detached;
    int freed = 0;
    for (auto it = detached.begin(); it != detached.end();) {
        // Only the asset itself holds its life block when no handle watches it.
        if ((*it)->TargetState().use_count() == 1) {
            MarkUnloaded(**it);
            Bury(std::move(*it));
            it = detached.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

std::size_t Asset::DetachedCount() {
    return TheStore().detached.size();
}

void Asset::KeepDetached(std::unique_ptr<Asset> asset) {
    if (!asset) return;
    // With no bundle set, a later DestroyAsset looks for the asset in the detached list.
    asset->bundle_ = nullptr;
    TheStore().detached.push_back(std::move(asset));
}

void Asset::Bury(std::unique_ptr<Object> object) {
    if (object) TheStore().buried.push_back(std::move(object));
}

void Asset::FreeBuried() {
    // Destructors of buried objects never bury more, but swap first to stay safe if they did.
    std::vector<std::unique_ptr<Object>> dead;
    dead.swap(TheStore().buried);
}

}  // namespace engine
