#pragma once
// Where the resource folder "data" lies: below the persistent data directory for downloaded
// data, inside the installed package's streaming assets for what shipped with it. The load paths
// and the scripts' utilities both answer from here. The application paths come from the current
// engine App; they are taken when first needed and again only when another App becomes current
// (a process runs one App; tests run several one after another). Main thread only.

#include <string>

namespace shell {

class AppPaths {
  public:
    static constexpr const char* kDataFolder = "data";

    // The engine's application data path and persistent data directory.
    static const std::string& ApplicationDataPath();
    static const std::string& PersistentDataPath();
    // "<persistent data>/data", and the same as a "file:///" URL.
    static const std::string& DownloadedData();
    static const std::string& DownloadedDataUrl();
    // "<streaming assets>/data".
    static std::string PackageData();
    static const std::string& PackageDataUrl();
};

}  // namespace shell
