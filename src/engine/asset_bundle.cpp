/*
 * Turns a path into an open bundle, and a bundle's index entries into live assets that it owns.
 * Locate finds the file and a key for it, the key is checked against the registry, and the opened
 * contents become a registered bundle. A synchronous asset load passes the type check, then the
 * cache, then decoding and Adopt, which stores the result under its index position. Async loads do
 * their checks up front and hand a request to AssetLoadQueue. Unload takes the bundle out of the
 * registry, buries or detaches its assets, and then buries the bundle itself.
 */
#include "engine/asset_bundle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/files.h"
#include "engine/app.h"
#include "engine/asset_load_queue.h"
#include "engine/bundle_contents.h"
#include "engine/bundle_scene_source.h"
#include "engine/log.h"
#include "engine/package.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::vector<std::unique_ptr<AssetBundle>>& Registry() {
    static std::vector<std::unique_ptr<AssetBundle>> loaded;
    return loaded;
}

// Result of Locate: file is set for a file on disk, bytes when the entry had to be read out of the
// package archive. The key identifies the file for the duplicate check and stays empty when found
// is false.
struct Located {
    fs::path file;
    std::optional<base::Bytes> bytes;
    std::string key;
    bool found = false;
};

// Finds the file behind a path in one of the forms the engine hands out.
Located Locate(std::string_view path) {
    Located out;
    std::error_code ec;
    if (path.empty()) return out;
    // A path with '!' is never tried on disk as it stands; a plain path that is no regular file
    // still gets a chance with the package below.
    if (path.find('!') == std::string_view::npos) {
        fs::path p{std::string(path)};
        if (fs::is_regular_file(p, ec)) {
            out.file = p;
            // Lexical, not canonical: resolving links costs a stat per path component on
            // every load, and packages do not link their bundles.
            out.key = fs::absolute(p, ec).lexically_normal().string();
            out.found = true;
            return out;
        }
    }
    if (App* app = App::Current()) {
        const Package& pkg = app->Package();
        if (auto entry = pkg.EntryOf(path)) {
            if (!pkg.IsArchive()) {
                fs::path p = pkg.Root() / *entry;
                if (fs::is_regular_file(p, ec)) {
                    out.file = p;
                    // An unpacked package file gets the same kind of key as a plain disk path, so
                    // both ways of naming one file count as the same bundle.
                    out.key = fs::absolute(p, ec).lexically_normal().string();
                    out.found = true;
                }
            } else if (auto bytes = pkg.ReadFile(*entry)) {
                out.bytes = std::move(bytes);
                out.key = pkg.Describe(*entry);
                out.found = true;
            }
        }
    }
    return out;
}

std::string NotFound(std::string_view path) {
    return "AssetBundle couldn't be loaded: '" + std::string(path) + "': no such file";
}

std::string Fold(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

AssetBundle::AssetBundle(std::shared_ptr<BundleContents> contents, std::string key)
    : contents_(std::move(contents)), key_(std::move(key)) {
    name_ = contents_->Name();
    // An index without a name falls back to the file name: "x/ui/common.bundle" gives
    // "common.bundle".
    if (name_.empty()) name_ = fs::path(contents_->Path()).filename().string();
}

AssetBundle::~AssetBundle() = default;

const std::string& AssetBundle::Path() const {
    return contents_->Path();
}
std::size_t AssetBundle::ByteSize() const {
    return contents_->ByteSize();
}

std::string AssetBundle::AlreadyLoadedError(std::string_view path) {
    return "AssetBundle couldn't be loaded: '" + std::string(path) +
           "': another AssetBundle of the same file is already loaded";
}

std::string AssetBundle::KeyOf(std::string_view path) {
    return Locate(path).key;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view path) {
    const std::string key = KeyOf(path);
    if (key.empty()) return nullptr;
    for (const auto& b : Registry())
        if (b->key_ == key) return b.get();
    return nullptr;
}

AssetBundle* AssetBundle::Register(std::unique_ptr<AssetBundle> bundle) {
    AssetBundle* b = bundle.get();
    Registry().push_back(std::move(bundle));
    BundleSceneSource::EnsureInstalled();
    return b;
}

AssetBundle* AssetBundle::LoadFromFile(std::string_view path) {
    Located loc = Locate(path);
    if (!loc.found) {
        Log::Error(NotFound(path));
        return nullptr;
    }
    // The check comes before the contents are opened, so a refused duplicate costs no parsing.
    for (const auto& b : Registry()) {
        if (b->key_ == loc.key) {
            Log::Error(AlreadyLoadedError(path));
            return nullptr;
        }
    }
    base::Bytes bytes;
    if (loc.bytes) {
        bytes = std::move(*loc.bytes);
    } else {
        auto read = base::ReadAllBytes(loc.file);
        if (!read) {
            Log::Error("AssetBundle couldn't be loaded: '" + std::string(path) +
                       "': " + read.Error());
            return nullptr;
        }
        bytes = std::move(*read);
    }
    auto contents = BundleContents::Open(std::move(bytes), std::string(path));
    if (!contents) {
        Log::Error("AssetBundle couldn't be loaded: " + contents.Error());
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return Register(std::unique_ptr<AssetBundle>(new AssetBundle(std::move(*contents), loc.key)));
}

// A failed start still yields a request: it carries the error, skips the work and goes through the
// queue like the others, so callers can treat both outcomes in the same way.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string_view path) {
    std::shared_ptr<AssetBundleCreateRequest> req(new AssetBundleCreateRequest());
    req->path_ = std::string(path);
    Located loc = Locate(path);
    if (!loc.found) {
        req->startError_ = NotFound(path);
    } else {
        req->key_ = loc.key;
        for (const auto& b : Registry())
            if (b->key_ == loc.key) req->startError_ = AlreadyLoadedError(path);
        req->file_ = std::move(loc.file);
        req->bytes_ = std::move(loc.bytes);
    }
    if (!req->startError_.empty()) {
        Log::Error(req->startError_);
        req->SkipWork();
    }
    AssetLoadQueue::Start(req);
    return req;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    out.reserve(Registry().size());
    for (const auto& b : Registry()) out.push_back(b.get());
    return out;
}

std::size_t AssetBundle::LoadedCount() {
    return Registry().size();
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Walks a copy of the pointers, since each Unload erases from the registry.
    for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    auto& reg = Registry();
    auto it =
        std::find_if(reg.begin(), reg.end(), [this](const auto& b) { return b.get() == this; });
    // Not being in the registry means it was already unloaded, so a second call does nothing.
    if (it == reg.end()) return;
    // Holding the owner here keeps this object alive through the rest of the method, after the
    // registry has let go of it.
    std::unique_ptr<AssetBundle> self = std::move(*it);
    reg.erase(it);
    // Unload in index order so that what the handles see does not depend on hashing.
    std::vector<std::pair<std::size_t, std::unique_ptr<Asset>>> assets;
    for (auto& [pos, a] : loaded_) assets.emplace_back(pos, std::move(a));
    loaded_.clear();
    std::sort(assets.begin(), assets.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [pos, a] : assets) {
        // The asset has already left loaded_, so its link to the bundle is cut before any
        // OnUnloaded hook runs.
        a->bundle_ = nullptr;
        if (unloadAllLoadedObjects) {
            Asset::MarkUnloaded(*a);
            Asset::Bury(std::move(a));
        } else {
            Asset::KeepDetached(std::move(a));
        }
    }
    MarkDestroyed();
    Asset::Bury(std::move(self));
}

bool AssetBundle::Contains(std::string_view name) const {
    return contents_->Find(name) != nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& a : contents_->Assets())
        if (a.type != AssetType::Scene) out.push_back(a.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& a : contents_->Assets())
        if (a.type == AssetType::Scene) out.push_back(a.name);
    return out;
}

bool AssetBundle::IsStreamedSceneAssetBundle() const {
    const auto& all = contents_->Assets();
    // all_of is true for an empty list, so a bundle without entries is ruled out first and answers
    // false.
    return !all.empty() && std::all_of(all.begin(), all.end(),
                                       [](const auto& a) { return a.type == AssetType::Scene; });
}

bool AssetBundle::TypeMatches(const BundleAssetInfo& info, AssetType type) const {
    // Any covers everything but scenes, so a scene matches only when AssetType::Scene itself is
    // asked for.
    if (type == AssetType::Any) return info.type != AssetType::Scene;
    return info.type == type;
}

Asset* AssetBundle::Cached(const BundleAssetInfo& info) const {
    auto it = loaded_.find(info.position);
    return it == loaded_.end() ? nullptr : it->second.get();
}

Asset* AssetBundle::LoadAsset(std::string_view name, AssetType type) {
    if (!IsAlive()) return nullptr;
    const BundleAssetInfo* info = contents_->Find(name);
    if (!info) return nullptr;
    if (!TypeMatches(*info, type)) {
        // Scenes are simply not assets to an untyped load.
        if (type == AssetType::Any) return nullptr;
        Log::Warning("AssetBundle '" + Path() + "': asset '" + info->name + "' is a " +
                     Asset::TypeName(info->type) + ", not a " + Asset::TypeName(type));
        return nullptr;
    }
    return LoadInfo(*info);
}

Asset* AssetBundle::LoadInfo(const BundleAssetInfo& info) {
    if (Asset* a = Cached(info)) return a;
    auto decoded = AssetDecoder::Load(*contents_, info);
    if (!decoded) {
        Log::Error("AssetBundle asset couldn't be loaded: " + decoded.Error());
        // A failure is not remembered: the next load of this entry decodes again and may log
        // again.
        return nullptr;
    }
    return Adopt(info, std::move(*decoded));
}

std::vector<Asset*> AssetBundle::LoadAllAssets(AssetType type) {
    std::vector<Asset*> out;
    for (const auto& info : contents_->Assets()) {
        if (!TypeMatches(info, type)) continue;
        // An entry that fails to decode is left out, so 5 matches with 1 damaged give 4 pointers
        // and no null among them.
        if (Asset* a = LoadInfo(info)) out.push_back(a);
    }
    return out;
}

Asset* AssetBundle::Adopt(const BundleAssetInfo& info, AssetDecoder::Decoded decoded) {
    for (const auto& w : decoded.warnings) Log::Error(w);
    // The entry may have been loaded directly while this copy was being decoded. The stored asset
    // wins because callers may already hold it, and the new copy is dropped along with decoded.
    if (Asset* existing = Cached(info)) return existing;
    if (!decoded.asset) return nullptr;
    Asset* asset = decoded.asset.get();
    asset->bundle_ = this;
    // Stored before its references are resolved. If A refers to B and B back to A, resolving A
    // loads B, whose lookup of A finds this entry; stored later, the two would decode each other
    // without end.
    loaded_.emplace(info.position, std::move(decoded.asset));
    Asset::Resolver find = [this](std::string_view name, AssetType type) -> Asset* {
        auto lookIn = [&](AssetBundle& b) -> Asset* {
            const BundleAssetInfo* i = b.contents_->Find(name);
            // A name of the wrong type counts as a miss here and logs nothing, so the search goes
            // on to the next bundle.
            if (!i || !b.TypeMatches(*i, type)) return nullptr;
            return b.LoadInfo(*i);
        };
        if (Asset* a = lookIn(*this)) return a;
        for (AssetBundle* b : GetAllLoadedAssetBundles())
            if (b != this)
                if (Asset* a = lookIn(*b)) return a;
        return nullptr;
    };
    for (const auto& fault : asset->ResolveReferences(find))
        Log::Warning("AssetBundle '" + Path() + "': " + fault);
    return asset;
}

std::unique_ptr<Asset> AssetBundle::Forget(Asset& asset) {
    // The search is by address because an asset does not carry its index position; it is linear in
    // the number of loaded assets.
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it->second.get() == &asset) {
            std::unique_ptr<Asset> owned = std::move(it->second);
            loaded_.erase(it);
            owned->bundle_ = nullptr;
            return owned;
        }
    }
    return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name,
                                                                AssetType type) {
    std::shared_ptr<AssetBundleRequest> req(new AssetBundleRequest());
    req->bundle_ = this;
    // The request shares the contents, so the info pointers in its items stay valid even if the
    // bundle is unloaded first.
    req->contents_ = contents_;
    const BundleAssetInfo* info = IsAlive() ? contents_->Find(name) : nullptr;
    // With Any the only possible mismatch is a scene, which is dropped silently as in LoadAsset;
    // other mismatches are logged.
    if (info && !TypeMatches(*info, type) && type == AssetType::Any) {
        info = nullptr;
    } else if (info && !TypeMatches(*info, type)) {
        Log::Warning("AssetBundle '" + Path() + "': asset '" + info->name + "' is a " +
                     Asset::TypeName(info->type) + ", not a " + Asset::TypeName(type));
        info = nullptr;
    }
    if (info) {
        AssetBundleRequest::Item item;
        item.info = info;
        item.cached = Cached(*info) != nullptr;
        req->items_.push_back(std::move(item));
    }
    if (req->items_.empty() || req->items_.front().cached) req->SkipWork();
    AssetLoadQueue::Start(req);
    return req;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(AssetType type) {
    std::shared_ptr<AssetBundleRequest> req(new AssetBundleRequest());
    req->bundle_ = this;
    req->contents_ = contents_;
    bool work = false;
    if (IsAlive()) {
        for (const auto& info : contents_->Assets()) {
            if (!TypeMatches(info, type)) continue;
            AssetBundleRequest::Item item;
            item.info = &info;
            item.cached = Cached(info) != nullptr;
            // One uncached entry is enough to need the work: with 3 items of which 2 are cached,
            // this ends up true.
            work = work || !item.cached;
            req->items_.push_back(std::move(item));
        }
    }
    if (!work) req->SkipWork();
    AssetLoadQueue::Start(req);
    return req;
}

std::optional<SceneText> AssetBundle::FindScene(std::string_view name) {
    // Cuts the folder, then ".json", then ".scene": "scenes/login.scene.json" goes through
    // "login.scene.json" and "login.scene" to "login". The suffix order matters, as each is tried
    // once. The size test keeps a name that is nothing but a suffix.
    auto stem = [](std::string_view s) {
        s = s.substr(s.rfind('/') == std::string_view::npos ? 0 : s.rfind('/') + 1);
        for (std::string_view suffix : {std::string_view(".json"), kSceneSuffix})
            if (s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix)
                s.remove_suffix(suffix.size());
        return s;
    };
    const BundleAssetInfo* hit = nullptr;
    // The exact pass covers the whole index before case is ignored, so asking for "Login" finds an
    // entry "Login" even if "login" comes earlier.
    for (int pass = 0; pass < 2 && !hit; ++pass) {
        for (const auto& info : contents_->Assets()) {
            if (info.type != AssetType::Scene) continue;
            const bool same =
                pass == 0 ? (info.name == name || stem(info.name) == name)
                          : (Fold(info.name) == Fold(name) || Fold(stem(info.name)) == Fold(name));
            if (same) {
                hit = &info;
                break;
            }
        }
    }
    if (!hit) return std::nullopt;
    auto bytes = contents_->Read(*hit);
    if (!bytes) {
        Log::Error("AssetBundle scene couldn't be read: " + bytes.Error());
        return std::nullopt;
    }
    // Scene text is read afresh on each call and never enters loaded_, so Unload has nothing to do
    // for it.
    return SceneText{base::ToText(*bytes), contents_->Describe(*hit)};
}

}  // namespace engine
