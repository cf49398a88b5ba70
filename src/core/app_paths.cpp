/*
 * Builds the locations of the data folder on demand and keeps them in one static record. Accessors
 * other than PackageData go through Current(), which clears the record when either application
 * path differs from the stored one, so derived strings are rebuilt at their next use.
 */
#include "core/app_paths.h"

#include "engine/app.h"

namespace shell {
namespace {

// The application paths with what is derived from them, refreshed when the App changes.
struct Paths {
    std::string dataPath;        // the engine's application data path
    std::string persistentPath;  // the persistent data directory
    std::string resourceData;    // m_DataPath
    std::string resourceUrl;     // m_DataUrl
    std::string packageUrl;      // m_PackageUrl
};

Paths& Current() {
    static Paths paths;
    engine::App* app = engine::App::Current();
    // With no current App both paths are empty strings, and DownloadedData() then answers "/data".
    std::string data = app ? app->DataPath() : std::string();
    std::string persistent = app ? app->PersistentDataPath() : std::string();
    if (data != paths.dataPath || persistent != paths.persistentPath) {
        // Replacing the whole record also empties the three derived strings; emptiness is what
        // tells their accessors to build them again.
        paths = Paths{};
        paths.dataPath = std::move(data);
        paths.persistentPath = std::move(persistent);
    }
    return paths;
}

}  // namespace

const std::string& AppPaths::ApplicationDataPath() {
    return Current().dataPath;
}

const std::string& AppPaths::PersistentDataPath() {
    return Current().persistentPath;
}

const std::string& AppPaths::DownloadedData() {
    Paths& p = Current();
    if (p.resourceData.empty()) p.resourceData = p.persistentPath + "/" + kDataFolder;
    return p.resourceData;
}

const std::string& AppPaths::DownloadedDataUrl() {
    Paths& p = Current();
    if (p.resourceUrl.empty()) p.resourceUrl = "file:///" + DownloadedData();
    return p.resourceUrl;
}

std::string AppPaths::PackageData() {
    engine::App* app = engine::App::Current();
    return (app ? app->StreamingAssetsPath() : std::string()) + "/" + kDataFolder;
}

const std::string& AppPaths::PackageDataUrl() {
    Paths& p = Current();
    if (p.packageUrl.empty()) p.packageUrl = PackageData();
    return p.packageUrl;
}

}  // namespace shell
