#pragma once
// The resource path resolver: turns a path relative to the resource folder "data" and a
// LoadSource into a location, and reads files from there. The downloaded data (below the
// persistent data directory) wins over the installed package whenever the caller leaves the
// choice to it (Auto). Every path of the installed package is standardized (lower case,
// forward slashes) before it is looked up.
//
// Nothing here throws for a missing or unreadable file: existence checks answer false, sizes
// 0, byte loads nothing and text loads the empty text. Main thread only.
//
// The application paths come from the current engine App. They are taken the first time they
// are needed and taken again only when another App becomes current (a process runs one App;
// tests run several one after another).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "core/app_paths.h"
#include "resources/load_source.h"

namespace engine {
class AssetBundle;
class AssetBundleCreateRequest;
}  // namespace engine

namespace shell {

class LoadManager {
  public:
    static constexpr const char* DATA = AppPaths::kDataFolder;

    static std::string platformName() { return "android"; }
    // "Assets/Brakmor": a project-relative folder the scripts may read; the shell never does.
    static std::string rootPath();
    static const std::string& Application_dataPath();
    static const std::string& Application_persistentDataPath();

    // Desktop-editor mode: loose files, no standardization and no fallback.
    static inline bool loadFromEditor = false;
    // Switched on by the start-up; only the scripts read it.
    static inline bool useDownloadData = false;

    // "<persistent data>/data".
    static const std::string& dataPath();
    // "file:///" + dataPath.
    static const std::string& dataUrl();
    // "<streaming assets>/data".
    static std::string packagePath();
    static const std::string& packageUrl();
    // "<data path>/../../LatestRes/PackagedRes/android/data", created when missing.
    static std::string outputPath();
    // "<persistent data>/data/lua64/model/luavo" (or lua/ on a 32-bit process).
    static std::string configPath();

    static std::string StandardizePath(std::string_view path);
    // Missing paths (nullopt) equal only each other; otherwise equal under PathCharEquals.
    static bool PathEquals(std::optional<std::string_view> path1,
                           std::optional<std::string_view> path2);
    static bool PathCharEquals(char c1, char c2);

    // Data: "<dataPath>/<path>"; Package: "<packagePath>/<path>"; Auto: the path unchanged.
    static std::string GetFullPath(std::string_view path, LoadSource source);

    static bool FileExists(std::string_view path, LoadSource source = LoadSource::Auto);
    static std::int64_t GetFileSize(std::string_view path, LoadSource source = LoadSource::Auto);
    static std::optional<base::Bytes> LoadData(std::string_view path,
                                               LoadSource source = LoadSource::Auto);
    // UTF-8 unless another encoding is named ("utf-8", "latin1"/"iso-8859-1", "ascii");
    // a leading byte-order mark is dropped. Throws std::invalid_argument for an unknown one.
    static std::string LoadText(std::string_view path, LoadSource source = LoadSource::Auto,
                                std::string_view encoding = {});

    static base::Bytes RemoveBOM(base::Bytes bytes);

    // The location the engine's bundle loader is given for a synchronous load: the package
    // form "<data path>!assets/data/<path>" or the data file. The path is not standardized.
    static std::string AssetBundleLocation(std::string_view path, LoadSource source);
    // The location for an asynchronous load, or nothing after logging "path is empty!" or
    // "file {0} not exist!".
    static std::optional<std::string> AssetBundleAsyncLocation(
        std::string_view path, LoadSource source = LoadSource::Auto);
    // The engine's bundle loaded at once from AssetBundleLocation, or null: quietly for a
    // missing file, with the engine's error line for one that fails to open.
    static engine::AssetBundle* LoadAssetBundle(std::string_view path, LoadSource source);
    // The engine's asynchronous load from AssetBundleAsyncLocation, or null when that has none.
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadAssetBundleAsync(
        std::string_view path, LoadSource source = LoadSource::Auto);

  private:
    static bool DataFileExists(std::string_view path);
};

}  // namespace shell
