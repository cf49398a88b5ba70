/*
 * Opens a bundle's zip archive held in memory, checks its JSON index and serves entries by name.
 * Open fills the asset list and three lookup maps once; after that they are only read, so Find
 * needs no lock. Read borrows an archive handle with Acquire, decompresses through ReadIndex and
 * hands the handle back with Release. The mutex guards just the list of idle handles, so
 * decompression in several threads runs side by side.
 */
#include "engine/bundle_contents.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <zip.h>

#include "engine/asset_json.h"

namespace engine {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "ui/icons/ok" gives "ok"; a name without a slash comes back whole. The view points into the
// caller's string.
std::string_view LastPart(std::string_view s) {
    auto slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

struct KindEntry {
    const char* kind;
    AssetType type;
};
// Two kinds map to TextAsset, so the type alone cannot give the kind back; BundleAssetInfo keeps
// both.
constexpr std::array<KindEntry, 11> kKinds{{
    {"text", AssetType::TextAsset},
    {"bytes", AssetType::TextAsset},
    {"texture", AssetType::Texture2D},
    {"audio", AssetType::AudioClip},
    {"template", AssetType::ObjectTemplate},
    {"scene", AssetType::Scene},
    {"material", AssetType::Material},
    {"mesh", AssetType::Mesh},
    {"atlas", AssetType::SpriteAtlas},
    {"manifest", AssetType::AssetBundleManifest},
    {"font", AssetType::Font},
}};

// An index bigger than this is not one the pack tool wrote.
constexpr std::uint64_t kMaxIndexBytes = 16u * 1024u * 1024u;

// Largest asset entry read whole (what a header claims beyond this is not believed).
constexpr std::uint64_t kMaxEntryBytes = 1ull << 30;

// Copies the text before zip_error_fini, which frees the storage the message may live in. The
// error must not be used afterwards.
std::string ZipErrorText(zip_error_t& err) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

}  // namespace

struct BundleContents::Archive {
    zip_t* za = nullptr;
    ~Archive() {
        // Discarding closes the handle without trying to write changes, and also releases the
        // source it was opened from.
        if (za) zip_discard(za);
    }
};

BundleContents::BundleContents() = default;
// Defined here, where Archive is complete, because destroying the idle handles needs its
// destructor. They are declared after raw_, so they go before the bytes they read.
BundleContents::~BundleContents() = default;

// Reuses the most recently returned handle, or opens another when none is idle. The lock ends
// before the opening, so a slow open does not hold up other threads. The pool thus grows to the
// largest number of handles in use at once.
base::Result<std::unique_ptr<BundleContents::Archive>> BundleContents::Acquire() const {
    using R = base::Result<std::unique_ptr<Archive>>;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto a = std::move(idle_.back());
            idle_.pop_back();
            return a;
        }
    }
    // Over the same bytes, without copying them: libzip only reads the buffer.
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer: raw_ keeps ownership and must stay unchanged
    // while a handle exists.
    zip_source_t* src = zip_source_buffer_create(raw_.data(), raw_.size(), 0, &err);
    if (!src) return R::Fail(ZipErrorText(err));
    auto a = std::make_unique<Archive>();
    a->za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!a->za) {
        // A successful open takes over the source, but after a failed one it still belongs to the
        // caller and would leak.
        zip_source_free(src);
        return R::Fail(ZipErrorText(err));
    }
    zip_error_fini(&err);
    return a;
}

void BundleContents::Release(std::unique_ptr<Archive> archive) const {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(archive));
}

// Reads one entry whole, refusing a declared size above maxBytes before allocating. The handle
// must be the caller's alone for the duration, since libzip keeps read and error state in it.
base::Result<base::Bytes> BundleContents::ReadIndex(Archive& archive, std::uint64_t index,
                                                    std::uint64_t maxBytes,
                                                    const std::string& what) const {
    using R = base::Result<base::Bytes>;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return R::Fail(what + ": cannot read the entry: " + zip_strerror(archive.za));
    if (st.size > maxBytes) return R::Fail(what + ": the entry is too large");
    zip_file_t* f = zip_fopen_index(archive.za, index, 0);
    if (!f) return R::Fail(what + ": cannot open the entry: " + zip_strerror(archive.za));
    // The buffer grows (doubling) with the data that comes out: the declared size is believed
    // only up to a first step, so a tiny file declaring a 1 GiB entry costs no gigabyte.
    constexpr std::size_t kStep = 16u << 20;
    const auto size = static_cast<std::size_t>(st.size);
    base::Bytes out(std::min(size, kStep));
    std::size_t done = 0;
    while (done < size) {
        // A 40 MiB entry goes through buffers of 16, 32 and 40 MiB; the min makes the last one fit
        // exactly.
        if (done == out.size()) out.resize(std::min(size, 2 * out.size()));
        const zip_int64_t n = zip_fread(f, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // One more read reaches the end of the data, where libzip checks the CRC.
    char probe;
    // An empty entry skips the loop but still gets this read. Anything but 0 here means an error
    // or more data than declared.
    const zip_int64_t tail = done == size ? zip_fread(f, &probe, 1) : -1;
    std::string fault;
    if (done != size || tail != 0) {
        zip_error_t* e = zip_file_get_error(f);
        // Data that ends early may leave no libzip error, hence the fallback text. The text is
        // copied before zip_fclose frees the error.
        fault = e && zip_error_code_zip(e) != ZIP_ER_OK ? zip_error_strerror(e)
                                                        : "the entry is damaged";
    }
    zip_fclose(f);
    if (!fault.empty()) return R::Fail(what + ": cannot read the entry: " + fault);
    return out;
}

std::optional<AssetType> BundleContents::TypeOfKind(std::string_view kind) {
    for (const auto& k : kKinds)
        if (kind == k.kind) return k.type;
    return std::nullopt;
}

base::Result<std::shared_ptr<BundleContents>> BundleContents::Open(base::Bytes data,
                                                                   std::string path) {
    using R = base::Result<std::shared_ptr<BundleContents>>;
    const std::string where = "'" + path + "'";
    if (data.empty()) return R::Fail(where + ": not a bundle archive (empty file)");
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<BundleContents> b(new BundleContents());
    b->raw_ = std::move(data);
    b->byteSize_ = b->raw_.size();
    auto first = b->Acquire();
    if (!first) return R::Fail(where + ": not a bundle archive (" + first.Error() + ")");
    // Refers to the handle owned by first, so it is usable just until that is moved into Release
    // at the end.
    Archive& zip = **first;
    const zip_int64_t indexAt = zip_name_locate(zip.za, kIndexEntry, 0);
    if (indexAt < 0) return R::Fail(where + ": no " + std::string(kIndexEntry) + " entry");
    auto indexBytes =
        b->ReadIndex(zip, static_cast<std::uint64_t>(indexAt), kMaxIndexBytes, kIndexEntry);
    if (!indexBytes) return R::Fail(where + ": " + indexBytes.Error());

    base::Json index;
    std::string error;
    const std::string indexWhere = path + "!" + kIndexEntry;
    if (!AssetJson::ParseText(base::AsText(*indexBytes), indexWhere, index, error))
        return R::Fail(error);
    if (!AssetJson::CheckKeys(index, {"format", "name", "assets"}, indexWhere, error))
        return R::Fail(error);
    long long format = 0;
    // With the key absent the helper is not called and error stays empty, which selects the
    // "missing" text. The name, type and entry checks below use the same scheme.
    if (!index.contains("format") || !AssetJson::Integer(index["format"], indexWhere + ": format",
                                                         kFormat, kFormat, format, error))
        return R::Fail(error.empty() ? indexWhere + ": format: missing" : error);
    if (!index.contains("assets") || !index["assets"].is_array())
        return R::Fail(indexWhere + ": assets: expected an array");

    // Moved only now, after where and indexWhere have been built from it.
    b->path_ = std::move(path);
    if (index.contains("name") &&
        !AssetJson::String(index["name"], indexWhere + ": name", b->name_, error))
        return R::Fail(error);
    const auto& list = index["assets"];
    b->assets_.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = indexWhere + ": assets[" + std::to_string(i) + "]";
        const auto& a = list[i];
        if (!AssetJson::CheckKeys(a, {"name", "type", "entry"}, at, error)) return R::Fail(error);
        BundleAssetInfo info;
        info.position = i;
        if (!a.contains("name") || !AssetJson::String(a["name"], at + ".name", info.name, error) ||
            info.name.empty())
            return R::Fail(error.empty() ? at + ".name: expected a non-empty string" : error);
        if (!a.contains("type") || !AssetJson::String(a["type"], at + ".type", info.kind, error))
            return R::Fail(error.empty() ? at + ".type: expected a string" : error);
        auto type = TypeOfKind(info.kind);
        if (!type) return R::Fail(at + ".type: unknown asset type " + base::JsonQuote(info.kind));
        info.type = *type;
        if (!a.contains("entry") ||
            !AssetJson::String(a["entry"], at + ".entry", info.entry, error))
            return R::Fail(error.empty() ? at + ".entry: expected a string" : error);
        // A name ending in '/' is a folder in a zip and holds no data, so it counts as missing, as
        // does an empty one.
        const zip_int64_t zi = info.entry.empty() || info.entry.back() == '/'
                                   ? -1
                                   : zip_name_locate(zip.za, info.entry.c_str(), 0);
        if (zi < 0)
            return R::Fail(at + ": entry " + base::JsonQuote(info.entry) + " of asset " +
                           base::JsonQuote(info.name) + " is missing");
        info.zipIndex = static_cast<std::size_t>(zi);
        // Exact names must be unique, but names differing just in letter case are accepted.
        if (!b->exact_.emplace(info.name, i).second)
            return R::Fail(at + ".name: asset " + base::JsonQuote(info.name) + " appears twice");
        // emplace keeps the existing key, so when "UI/Ok" and "ui/ok" are both listed, the earlier
        // one answers a lookup for "UI/OK".
        b->folded_.emplace(Fold(info.name), i);
        b->shortFolded_.emplace(Fold(LastPart(info.name)), i);
        // Comes last because it empties info. Each pass appends one asset or fails, so i, as
        // stored in the maps, is its index in assets_.
        b->assets_.push_back(std::move(info));
    }
    b->Release(std::move(*first));
    return b;
}

// The query itself is not cut at its slash: "LOGIN" finds "ui/Login", while "other/login" does
// not. The pointer stays valid as long as this object, since assets_ no longer changes after Open.
const BundleAssetInfo* BundleContents::Find(std::string_view name) const {
    if (auto it = exact_.find(std::string(name)); it != exact_.end()) return &assets_[it->second];
    const std::string folded = Fold(name);
    if (auto it = folded_.find(folded); it != folded_.end()) return &assets_[it->second];
    if (auto it = shortFolded_.find(folded); it != shortFolded_.end()) return &assets_[it->second];
    return nullptr;
}

base::Result<base::Bytes> BundleContents::Read(const BundleAssetInfo& info) const {
    auto archive = Acquire();
    if (!archive) return base::Result<base::Bytes>::Fail(Describe(info) + ": " + archive.Error());
    auto bytes = ReadIndex(**archive, info.zipIndex, kMaxEntryBytes, Describe(info));
    // Returned even when the read failed, so one damaged entry does not cost the pool a handle.
    Release(std::move(*archive));
    return bytes;
}

}  // namespace engine
