/*
 * Fills the Simplified Chinese table that MakeTable builds for index 5.
 */
#include "localization/str_constants_zh.h"

#include "localization/str_constant_key.h"

namespace shell {

void StrConstants_Zh::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "正在检查更新");
    AddStrItem(StrConstantKey::CheckVersionFail, "请检查您的网络，稍后再试。[状态：100]");
    AddStrItem(StrConstantKey::Btn_Ok, "确定");
    AddStrItem(StrConstantKey::Btn_Cancel, "取消");
    // Reads "system notice", milder than the "Warning" of the English table.
    AddStrItem(StrConstantKey::BtnLabel_Title, "系统提示");
    // Ends by asking whether to continue, so the text expects a choice.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "当前处于非wifi环境，继续下载将消耗流量，是否继续？");
    AddStrItem(StrConstantKey::Download_Resource_Files, "下载资源中");
    AddStrItem(StrConstantKey::Downloaded, "下载完成");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "下载失败，请重新尝试。");
    // Says that files are being unpacked, where the English text speaks of preparing resources.
    AddStrItem(StrConstantKey::Decompressing_Files, "解压文件中");
    AddStrItem(StrConstantKey::UpdateFinish, "更新完成");
    AddStrItem(StrConstantKey::FORCE_UPDATE, "你的游戏版本太低，请升级至最新版本！");
}

}  // namespace shell
