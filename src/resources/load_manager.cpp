/*
 * Resolves resource paths against the downloaded data and the installed package, and reads bytes,
 * text and bundles from them. With Auto the data copy is tried first, then the call goes on with a
 * concrete source. Data is read through plain file access and the package through AndroidAssets,
 * while loadFromEditor turns existence checks, sizes and byte loads to loose files. For bundles
 * only the location is worked out here; opening them is left to the engine.
 */
#include "resources/load_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/files.h"
#include "core/app_paths.h"
#include "engine/app.h"
#include "engine/asset_bundle.h"
#include "engine/log.h"
#include "resources/android_assets.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<base::Bytes> ReadPlainFile(const std::string& file) {
    std::error_code ec;
    // The error_code overload answers false on a failure instead of throwing, and a directory is
    // turned away before any read.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    auto bytes = base::ReadAllBytes(file);
    if (!bytes) return std::nullopt;
    return std::move(bytes).Value();
}

// Answers 0 for a missing, unreadable or empty file alike; the Auto case of GetFileSize builds its
// fallback on that.
std::int64_t PlainFileSize(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return 0;
    auto size = fs::file_size(file, ec);
    if (ec) return 0;
    // A file that exists but cannot be opened counts as unreadable, as a read would find it.
    std::ifstream probe(file, std::ios::binary);
    if (!probe) return 0;
    return static_cast<std::int64_t>(size);
}

// Package lookups name the file from the asset root, so "ui/a.txt" becomes "data/ui/a.txt".
std::string PackageAsset(std::string_view path) {
    return std::string(LoadManager::DATA) + "/" + std::string(path);
}

// Turns the bytes into UTF-8 text. The encoding name is matched without letter case and hyphens,
// so "ISO-8859-1" is compared as "iso88591"; other separators stay, so "iso_8859_1" ends in the
// exception.
std::string Decode(const base::Bytes& bytes, std::string_view encoding) {
    std::string name = Lower(encoding);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    if (name.empty() || name == "utf8") return base::ToText(bytes);
    if (name == "latin1" || name == "iso88591") {
        std::string out;
        out.reserve(bytes.size());
        for (std::uint8_t b : bytes) {
            if (b < 0x80) {
                out += static_cast<char>(b);
            } else {
                // Latin-1 values equal the Unicode code points, so a byte from 0x80 up becomes two
                // UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
                out += static_cast<char>(0xC0 | (b >> 6));
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return out;
    }
    if (name == "ascii" || name == "usascii") {
        std::string out;
        out.reserve(bytes.size());
        // Each byte outside ASCII becomes one question mark, so the text keeps the length of the
        // input.
        for (std::uint8_t b : bytes) out += b < 0x80 ? static_cast<char>(b) : '?';
        return out;
    }
    throw std::invalid_argument("unsupported text encoding \"" + std::string(encoding) + "\"");
}

}  // namespace

std::string LoadManager::rootPath() {
    return "Assets/Brakmor";
}

const std::string& LoadManager::Application_dataPath() {
    return AppPaths::ApplicationDataPath();
}

const std::string& LoadManager::Application_persistentDataPath() {
    return AppPaths::PersistentDataPath();
}

const std::string& LoadManager::dataPath() {
    return AppPaths::DownloadedData();
}

const std::string& LoadManager::dataUrl() {
    return AppPaths::DownloadedDataUrl();
}

std::string LoadManager::packagePath() {
    return AppPaths::PackageData();
}

const std::string& LoadManager::packageUrl() {
    return AppPaths::PackageDataUrl();
}

std::string LoadManager::outputPath() {
    // Two steps up from the data path: "/p/x/y" leads to "/p" and so to
    // "/p/LatestRes/PackagedRes/android/data".
    fs::path up = fs::path(Application_dataPath()).parent_path().parent_path();
    std::string out =
        up.generic_string() + "/LatestRes/PackagedRes" + "/" + platformName() + "/" + DATA;
    std::error_code ec;
    // A failure to create the folder is swallowed and the path is returned all the same, so a
    // caller cannot take its existence for granted.
    fs::create_directories(out, ec);
    return out;
}

std::string LoadManager::configPath() {
    // The pointer size tells a 64-bit process from a 32-bit one, whatever the device itself could
    // run.
    const char* folder = sizeof(void*) == 8 ? "lua64" : "lua";
    return Application_persistentDataPath() + "/" + DATA + "/" + folder + "/model/luavo";
}

std::string LoadManager::StandardizePath(std::string_view path) {
    std::string out = Lower(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool LoadManager::PathCharEquals(char c1, char c2) {
    // Applies the same folding as StandardizePath to a single character, so the two must change
    // together.
    auto map = [](char c) {
        if (c == '\\') c = '/';
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    return map(c1) == map(c2);
}

bool LoadManager::PathEquals(std::optional<std::string_view> path1,
                             std::optional<std::string_view> path2) {
    if (!path1 && !path2) return true;
    if (!path1 || !path2) return false;
    if (*path1 == *path2) return true;
    // The folding maps one character to one character, so paths of different length can never
    // match.
    if (path1->size() != path2->size()) return false;
    for (std::size_t i = 0; i < path1->size(); ++i)
        if (!PathCharEquals((*path1)[i], (*path2)[i])) return false;
    return true;
}

std::string LoadManager::GetFullPath(std::string_view path, LoadSource source) {
    switch (source) {
        case LoadSource::Data:
            return dataPath() + "/" + std::string(path);
        case LoadSource::Package:
            return packagePath() + "/" + std::string(path);
        case LoadSource::Auto:
            break;
    }
    // Auto names no folder, so callers that need a real location must settle on Data or Package
    // first.
    return std::string(path);
}

bool LoadManager::DataFileExists(std::string_view path) {
    // Without a persistent data directory there is no downloaded data at all.
    if (Application_persistentDataPath().empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(GetFullPath(path, LoadSource::Data), ec);
}

bool LoadManager::FileExists(std::string_view path, LoadSource source) {
    // In this mode Auto means Data alone, and an explicit Package is looked up as a loose file
    // below packagePath, not through AndroidAssets.
    if (loadFromEditor) {
        const LoadSource s = source == LoadSource::Auto ? LoadSource::Data : source;
        std::error_code ec;
        return fs::is_regular_file(GetFullPath(path, s), ec);
    }
    switch (source) {
        case LoadSource::Auto:
            // The package is asked only when the data copy is missing. Both calls pass a concrete
            // source, so the recursion ends after one step.
            return FileExists(path, LoadSource::Data) || FileExists(path, LoadSource::Package);
        case LoadSource::Package:
            return AndroidAssets::FileExists(PackageAsset(StandardizePath(path)));
        case LoadSource::Data:
            return DataFileExists(StandardizePath(path));
    }
    return false;
}

std::int64_t LoadManager::GetFileSize(std::string_view path, LoadSource source) {
    if (loadFromEditor) {
        const LoadSource s = source == LoadSource::Auto ? LoadSource::Data : source;
        return PlainFileSize(GetFullPath(path, s));
    }
    switch (source) {
        case LoadSource::Auto: {
            // An empty downloaded copy falls back to the package's size: decided by size, not by
            // existence.
            std::int64_t size = GetFileSize(path, LoadSource::Data);
            // With 0 bytes in the data and 120 in the package the answer is 120, whereas LoadData
            // picks by existence and reads the empty data copy.
            return size != 0 ? size : GetFileSize(path, LoadSource::Package);
        }
        case LoadSource::Package:
            return AndroidAssets::GetFileSize(PackageAsset(StandardizePath(path)));
        case LoadSource::Data:
            if (Application_persistentDataPath().empty()) return 0;
            return PlainFileSize(GetFullPath(StandardizePath(path), LoadSource::Data));
    }
    return 0;
}

std::optional<base::Bytes> LoadManager::LoadData(std::string_view path, LoadSource source) {
    if (loadFromEditor) {
        const LoadSource s = source == LoadSource::Auto ? LoadSource::Data : source;
        return ReadPlainFile(GetFullPath(path, s));
    }
    switch (source) {
        case LoadSource::Auto:
            // The source is fixed before reading: when the data copy exists but its read fails,
            // the result is nothing and the package is not tried.
            return LoadData(
                path, FileExists(path, LoadSource::Data) ? LoadSource::Data : LoadSource::Package);
        case LoadSource::Package:
            return AndroidAssets::ReadAllBytes(PackageAsset(StandardizePath(path)));
        case LoadSource::Data:
            if (Application_persistentDataPath().empty()) return std::nullopt;
            return ReadPlainFile(GetFullPath(StandardizePath(path), LoadSource::Data));
    }
    return std::nullopt;
}

std::string LoadManager::LoadText(std::string_view path, LoadSource source,
                                  std::string_view encoding) {
    auto bytes = LoadData(path, source);
    // Returning before Decode means an unknown encoding name throws only when the file could be
    // read.
    if (!bytes) return {};
    return Decode(RemoveBOM(std::move(*bytes)), encoding);
}

base::Bytes LoadManager::RemoveBOM(base::Bytes bytes) {
    // The size test comes first so that the indexing stays in range. Only one UTF-8 mark is
    // removed; other byte-order marks stay in the data.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return base::Bytes(bytes.begin() + 3, bytes.end());
    return bytes;
}

// Whatever is not found in the data gets the package form without a check that it exists there;
// LoadAssetBundle makes that check before it calls this.
std::string LoadManager::AssetBundleLocation(std::string_view path, LoadSource source) {
    const bool fromData = source == LoadSource::Data ||
                          (source == LoadSource::Auto && FileExists(path, LoadSource::Data));
    if (fromData) return GetFullPath(path, LoadSource::Data);
    return Application_dataPath() + "!assets/" + DATA + "/" + std::string(path);
}

std::optional<std::string> LoadManager::AssetBundleAsyncLocation(std::string_view path,
                                                                 LoadSource source) {
    if (path.empty()) {
        engine::Log::Error("path is empty!");
        return std::nullopt;
    }
    // Auto has to become a concrete source here, because GetFullPath would hand the bare path back
    // for it. A source the caller named is taken as it is, without an existence check.
    if (source == LoadSource::Auto) {
        if (FileExists(path, LoadSource::Data)) {
            source = LoadSource::Data;
        } else if (FileExists(path, LoadSource::Package)) {
            source = LoadSource::Package;
        } else {
            engine::Log::Error("file " + GetFullPath(path, LoadSource::Package) + " not exist!");
            return std::nullopt;
        }
    }
    return GetFullPath(StandardizePath(path), source);
}

engine::AssetBundle* LoadManager::LoadAssetBundle(std::string_view path, LoadSource source) {
    // A missing file answers nothing quietly, like every other read here; the engine logs only
    // files that are there and fail to open.
    if (!FileExists(path, source)) return nullptr;
    return engine::AssetBundle::LoadFromFile(AssetBundleLocation(path, source));
}

std::shared_ptr<engine::AssetBundleCreateRequest> LoadManager::LoadAssetBundleAsync(
    std::string_view path, LoadSource source) {
    std::optional<std::string> location = AssetBundleAsyncLocation(path, source);
    // The reason was already logged while the location was worked out, so null is passed on
    // without a second message.
    if (!location) return nullptr;
    return engine::AssetBundle::LoadFromFileAsync(*location);
}

}  // namespace shell
