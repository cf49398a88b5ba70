#pragma once
// What an update message says; the value travels to the scripts as its number.

namespace shell {

enum class Message : int {
    None = 0,
    CheckVersion = 1,
    CheckVersionFailed = 2,
    Download = 3,
    DownloadSucc = 4,
    DownloadUseMobileData = 5,
    DownloadUseWifi = 6,
    DownloadFailed = 7,
    ZipError = 8,
    Unzip = 9,
    UnzipFailed = 10,
    Finish = 11,
    UpdateClient = 12,
    RequestFailed = 13,
};

}  // namespace shell
