#pragma once
// Base of every asset (texts, textures, audio clips, materials, meshes, sprite atlases, object
// templates, scenes, bundle manifests): an engine object with a name and a type. An asset read
// out of a bundle is owned by that bundle; code elsewhere holds Handle<T>, which turns null
// when the asset is unloaded (with its bundle, or on its own through UnloadAsset).
//
// Main thread only, except that decoders may construct assets on a worker before handing them
// over.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

class AssetBundle;

// What a load asks for; Any (the engine's Object) matches every asset.
enum class AssetType {
    Any,
    TextAsset,
    Texture2D,
    AudioClip,
    ObjectTemplate,
    Material,
    Mesh,
    SpriteAtlas,
    Sprite,
    Scene,
    AssetBundleManifest,
    Font,
};

class Asset : public Object {
  public:
    static constexpr AssetType kAssetType = AssetType::Any;

    Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}
    ~Asset() override = default;

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    AssetType Type() const { return type_; }
    // Whether a load asking for `wanted` may answer with this asset.
    bool Is(AssetType wanted) const { return wanted == AssetType::Any || wanted == type_; }
    // The bundle this asset was loaded from while that bundle owns it, else nullptr.
    AssetBundle* Bundle() const { return bundle_; }

    // Finds another asset by name (its own bundle first, then every loaded bundle).
    using Resolver = std::function<Asset*(std::string_view name, AssetType type)>;
    // Called on the main thread once a decoded asset joins its bundle, for assets that refer to
    // others by name (a material's textures, an atlas's texture). Returns the faults, one per
    // unresolved name, for the bundle to log; the asset stays usable with null references.
    virtual std::vector<std::string> ResolveReferences(const Resolver&) { return {}; }

    // The engine's class names ("TextAsset", "Texture2D", "AudioClip", "GameObject", "Material",
    // "Mesh", "SpriteAtlas", "SceneAsset", "AssetBundleManifest", "Font", "Object" for Any), which
    // the scripts pass to typed loads.
    static const char* TypeName(AssetType type);
    static std::optional<AssetType> ParseTypeName(std::string_view name);

    // Unloads one asset: its handles turn null; a bundle that owned it forgets it and reads a
    // fresh copy on the next load. Scene objects, components and null are ignored.
    static void UnloadAsset(Object* asset);
    // Frees the assets whose bundle was unloaded without its objects (Unload(false)) and that no
    // handle watches any more; returns how many went.
    static int UnloadUnusedAssets();
    // Assets whose bundle is gone but which were kept alive (Unload(false)).
    static std::size_t DetachedCount();

  protected:
    // Object::DestroyImmediate on an asset comes here.
    void DestroyAsset() override;
    // Called once when the asset is unloaded, after its handles turned null; assets that own
    // others (an atlas its sprites) unload those here.
    virtual void OnUnloaded() {}
    // Marks another asset unloaded (for owners of sub-assets).
    static void MarkUnloaded(Asset& asset);

  private:
    friend class AssetBundle;
    friend class AssetLoadQueue;

    // Takes over an asset whose owning bundle let go of it without destroying it.
    static void KeepDetached(std::unique_ptr<Asset> asset);
    // Marks the object destroyed and keeps its memory until the next frame start, so a caller up
    // the stack holding a plain pointer stays safe.
    static void Bury(std::unique_ptr<Object> object);
    static void FreeBuried();

    std::string name_;
    AssetType type_;
    AssetBundle* bundle_ = nullptr;
};

}  // namespace engine
