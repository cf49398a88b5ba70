/*
 * Fills the English table, which MakeTable also builds for index 1 and for indices outside 2 to
 * 10.
 */
#include "localization/str_constants_en.h"

#include "localization/str_constant_key.h"

namespace shell {

// Being the fallback table, it should hold every key: there is no further table to consult when a
// lookup misses.
void StrConstants_En::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Checking update");
    // The status suffix is plain text, stored and returned as written.
    AddStrItem(StrConstantKey::CheckVersionFail,
               "Please check your network and try again later.[status:100]");
    AddStrItem(StrConstantKey::Btn_Ok, "OK");
    AddStrItem(StrConstantKey::Btn_Cancel, "Cancel");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Warning");
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "Currently WIFI is not available, continue to download may incur fee from carrier.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Downloading resources");
    AddStrItem(StrConstantKey::Downloaded, "Downloaded");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "Download failed, please try again.");
    // Speaks of preparing, although the key names decompression.
    AddStrItem(StrConstantKey::Decompressing_Files, "Preparing resources");
    AddStrItem(StrConstantKey::UpdateFinish, "Update completed");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Your client is out of date, please upgrade to the latest version.");
}

}  // namespace shell
