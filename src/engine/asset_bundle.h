#pragma once
// An asset bundle: a zip archive with an index of named, typed assets (docs/bundle-format.md),
// loaded from a file synchronously or on the asset worker pool. Assets are read out of it on
// demand and belong to it: Unload(true) unloads them with the bundle (every handle on them
// turns null), Unload(false) leaves the ones already loaded alive (Asset::UnloadUnusedAssets
// frees them once nothing watches them).
//
// Paths are files on disk or the engine's forms of files inside the installed package
// ("<data path>!assets/data/x.bundle"; needs a current App). A file can be loaded once at a
// time: loading it again while it is loaded fails with an error line and answers null, as
// engines do; callers keep their own cache. Every failure (missing, truncated or corrupt file,
// bad index, an index naming a missing entry) is one error line naming the file, and null.
//
// Scenes inside loaded bundles load by name through the scene manager (BundleSceneSource,
// installed on the current Runtime when a bundle is loaded).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/asset.h"
#include "engine/asset_bundle_create_request.h"
#include "engine/asset_bundle_request.h"
#include "engine/scene_source.h"

namespace engine {

class BundleContents;
struct BundleAssetInfo;

// Suffix of every bundle file; the manifest bundle "data" alone has none.
inline constexpr std::string_view kBundleSuffix = ".bundle";
// Suffix of a scene's name in its bundle's path ("scenes/assetbundle/login.scene.bundle").
inline constexpr std::string_view kSceneSuffix = ".scene";
// The manifest bundle and the manifest asset inside it.
inline constexpr std::string_view kManifestBundleName = "data";
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

class AssetBundle : public Object {
  public:
    ~AssetBundle() override;

    static AssetBundle* LoadFromFile(std::string_view path);
    // Always a request; a path that cannot load completes without a bundle in a later frame.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string_view path);
    // In load order.
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    static std::size_t LoadedCount();
    // The loaded bundle of this file, or nullptr.
    static AssetBundle* FindLoaded(std::string_view path);
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The bundle's name from its index ("ui/common.bundle"), else its file name.
    const std::string& Name() const override { return name_; }
    // The path it was loaded from.
    const std::string& Path() const;

    bool Contains(std::string_view name) const;
    // Every asset's name except scenes, in index order (the pack tool sorts them).
    std::vector<std::string> GetAllAssetNames() const;
    // The scenes' names.
    std::vector<std::string> GetAllScenePaths() const;
    // True when the bundle holds scenes and nothing else.
    bool IsStreamedSceneAssetBundle() const;

    // The asset by name (exact, else ignoring letter case, else by its last '/' part), when it
    // is of the asked type; null otherwise (a missing name silently, a wrong type or a damaged
    // entry with a logged line naming the file). Loading twice answers the same object.
    Asset* LoadAsset(std::string_view name, AssetType type = AssetType::Any);
    template <class T>
    T* LoadAsset(std::string_view name);
    // Every asset of the type (scenes only when asked for by type), in index order.
    std::vector<Asset*> LoadAllAssets(AssetType type = AssetType::Any);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name,
                                                       AssetType type = AssetType::Any);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(AssetType type = AssetType::Any);
    // The assets loaded from it so far.
    std::size_t LoadedAssetCount() const { return loaded_.size(); }

    // Unloads the bundle (handles on it turn null); with unloadAllLoadedObjects its loaded
    // assets go too, else they stay alive on their own.
    void Unload(bool unloadAllLoadedObjects);

    // A scene of this bundle by name (exact, else ignoring letter case, also without a ".json"
    // or scene suffix), for BundleSceneSource.
    std::optional<SceneText> FindScene(std::string_view name);

    // Total bytes of the bundle file.
    std::size_t ByteSize() const;

  protected:
    // Object::DestroyImmediate of a bundle unloads it, keeping its assets.
    void DestroyAsset() override { Unload(false); }

  private:
    friend class Asset;
    friend class AssetBundleCreateRequest;
    friend class AssetBundleRequest;

    AssetBundle(std::shared_ptr<BundleContents> contents, std::string key);
    static std::string KeyOf(std::string_view path);
    static AssetBundle* Register(std::unique_ptr<AssetBundle> bundle);
    static std::string AlreadyLoadedError(std::string_view path);

    Asset* Cached(const BundleAssetInfo& info) const;
    // Makes a decoded asset the bundle's own (resolving its references, logging its warnings);
    // an asset loaded meanwhile wins over the new copy.
    Asset* Adopt(const BundleAssetInfo& info, AssetDecoder::Decoded decoded);
    Asset* LoadInfo(const BundleAssetInfo& info);
    // Gives up ownership of one of its assets (Asset::UnloadAsset).
    std::unique_ptr<Asset> Forget(Asset& asset);
    bool TypeMatches(const BundleAssetInfo& info, AssetType type) const;

    std::shared_ptr<BundleContents> contents_;
    std::string key_;
    std::string name_;
    std::unordered_map<std::size_t, std::unique_ptr<Asset>> loaded_;
};

template <class T>
T* AssetBundle::LoadAsset(std::string_view name) {
    return dynamic_cast<T*>(LoadAsset(name, T::kAssetType));
}

}  // namespace engine
