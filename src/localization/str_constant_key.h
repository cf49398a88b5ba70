#pragma once
// The keys of the built-in loading-screen texts. Each key's value is its own name, the same
// name the scripts' language tables use.

#include <array>
#include <string_view>

namespace shell {

struct StrConstantKey {
    static constexpr std::string_view CheckVersion = "CheckVersion";
    static constexpr std::string_view CheckVersionFail = "CheckVersionFail";
    static constexpr std::string_view Btn_Ok = "Btn_Ok";
    static constexpr std::string_view Btn_Cancel = "Btn_Cancel";
    static constexpr std::string_view BtnLabel_Title = "BtnLabel_Title";
    static constexpr std::string_view DownloadUseMobileData = "DownloadUseMobileData";
    static constexpr std::string_view Download_Resource_Files = "Download_Resource_Files";
    static constexpr std::string_view Downloaded = "Downloaded";
    static constexpr std::string_view MD5DownloadErrorInfo = "MD5DownloadErrorInfo";
    static constexpr std::string_view Decompressing_Files = "Decompressing_Files";
    static constexpr std::string_view UpdateFinish = "UpdateFinish";
    static constexpr std::string_view FORCE_UPDATE = "FORCE_UPDATE";

    // Every key, in the order the tables add them.
    static constexpr std::array<std::string_view, 12> All = {
        CheckVersion,
        CheckVersionFail,
        Btn_Ok,
        Btn_Cancel,
        BtnLabel_Title,
        DownloadUseMobileData,
        Download_Resource_Files,
        Downloaded,
        MD5DownloadErrorInfo,
        Decompressing_Files,
        UpdateFinish,
        FORCE_UPDATE,
    };
};

}  // namespace shell
