/*
 * Fills the Korean table that MakeTable builds for index 6.
 */
#include "localization/str_constants_ko.h"

#include "localization/str_constant_key.h"

namespace shell {

void StrConstants_Ko::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "업데이트 확인 중");
    AddStrItem(StrConstantKey::CheckVersionFail,
               "네트워크 연결을 확인하고 잠시 후 다시 시도해 주세요.[상태:100]");
    // Sizes of these strings count bytes, not characters: in UTF-8 a Hangul syllable takes three,
    // so this two-syllable label has size 6.
    AddStrItem(StrConstantKey::Btn_Ok, "확인");
    AddStrItem(StrConstantKey::Btn_Cancel, "취소");
    AddStrItem(StrConstantKey::BtnLabel_Title, "경고");
    // The literal break falls between two words, so the space at the end of the first part must
    // stay.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "현재 Wi-Fi를 사용할 수 없습니다. 다운로드를 계속하면 통신사 데이터 요금이 발생할 "
               "수 있습니다.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "리소스 다운로드 중");
    AddStrItem(StrConstantKey::Downloaded, "다운로드 완료");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo,
               "다운로드에 실패했습니다. 다시 시도해 주세요.");
    AddStrItem(StrConstantKey::Decompressing_Files, "리소스 준비 중");
    AddStrItem(StrConstantKey::UpdateFinish, "업데이트 완료");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "게임 버전이 오래되었습니다. 최신 버전으로 업데이트해 주세요.");
}

}  // namespace shell
