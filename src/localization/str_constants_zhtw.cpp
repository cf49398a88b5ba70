/*
 * Fills the Traditional Chinese table that MakeTable builds for index 2.
 */
#include "localization/str_constants_zhtw.h"

#include "localization/str_constant_key.h"

namespace shell {

// The wording differs from the Simplified table in more than the script, for example in the terms
// for network and files, so converting characters alone does not reproduce it.
void StrConstants_Zhtw::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "正在檢查更新");
    // The suffix uses a full-width colon inside ASCII brackets.
    AddStrItem(StrConstantKey::CheckVersionFail, "請檢查您的網路，稍後再試。[狀態：100]");
    AddStrItem(StrConstantKey::Btn_Ok, "確定");
    AddStrItem(StrConstantKey::Btn_Cancel, "取消");
    AddStrItem(StrConstantKey::BtnLabel_Title, "系統提示");
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "目前處於非Wi-Fi環境，繼續下載將消耗行動數據流量，是否繼續？");
    AddStrItem(StrConstantKey::Download_Resource_Files, "下載資源中");
    AddStrItem(StrConstantKey::Downloaded, "下載完成");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "下載失敗，請重新嘗試。");
    AddStrItem(StrConstantKey::Decompressing_Files, "解壓縮檔案中");
    AddStrItem(StrConstantKey::UpdateFinish, "更新完成");
    AddStrItem(StrConstantKey::FORCE_UPDATE, "您的遊戲版本過舊，請升級至最新版本！");
}

}  // namespace shell
