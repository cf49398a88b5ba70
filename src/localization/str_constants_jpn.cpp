/*
 * Fills the Japanese table that MakeTable builds for index 10.
 */
#include "localization/str_constants_jpn.h"

#include "localization/str_constant_key.h"

namespace shell {

void StrConstants_Jpn::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "アップデートを確認中");
    // The colon in the suffix is the full-width character, not the ASCII one, so a search for
    // ":100" finds nothing here.
    AddStrItem(StrConstantKey::CheckVersionFail,
               "ネットワーク接続を確認して、しばらくしてから再度お試しください。[ステータス：100]");
    AddStrItem(StrConstantKey::Btn_Ok, "OK");
    AddStrItem(StrConstantKey::Btn_Cancel, "キャンセル");
    AddStrItem(StrConstantKey::BtnLabel_Title, "警告");
    // The literals join without a gap, giving "Wi-Fi" across the break; a space added at either
    // edge would show in the text.
    AddStrItem(
        StrConstantKey::DownloadUseMobileData,
        "現在Wi-"
        "Fiに接続されていません。このままダウンロードを続けると、通信料が発生する場合があります。");
    AddStrItem(StrConstantKey::Download_Resource_Files, "リソースをダウンロード中");
    AddStrItem(StrConstantKey::Downloaded, "ダウンロード完了");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo,
               "ダウンロードに失敗しました。もう一度お試しください。");
    AddStrItem(StrConstantKey::Decompressing_Files, "リソースを準備中");
    AddStrItem(StrConstantKey::UpdateFinish, "アップデート完了");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "ゲームのバージョンが古くなっています。最新バージョンにアップデートしてください。");
}

}  // namespace shell
