/*
 * Fills the Vietnamese table that MakeTable builds for index 9.
 */
#include "localization/str_constants_vi.h"

#include "localization/str_constant_key.h"

namespace shell {

// Accented letters are stored as several bytes, so the source must be read as UTF-8 and the texts
// must not be cut at arbitrary byte positions.
void StrConstants_Vi::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Đang kiểm tra cập nhật");
    AddStrItem(StrConstantKey::CheckVersionFail,
               "Vui lòng kiểm tra kết nối mạng và thử lại sau.[trạng thái:100]");
    // Says "agree" where the English table has a plain "OK".
    AddStrItem(StrConstantKey::Btn_Ok, "Đồng ý");
    AddStrItem(StrConstantKey::Btn_Cancel, "Hủy");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Cảnh báo");
    // A statement without a question, unlike the Chinese tables, which end this text by asking
    // whether to go on.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "Hiện không có Wi-Fi, tiếp tục tải xuống có thể phát sinh phí dữ liệu từ nhà mạng.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Đang tải tài nguyên");
    AddStrItem(StrConstantKey::Downloaded, "Đã tải xong");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "Tải xuống thất bại, vui lòng thử lại.");
    AddStrItem(StrConstantKey::Decompressing_Files, "Đang chuẩn bị tài nguyên");
    AddStrItem(StrConstantKey::UpdateFinish, "Cập nhật hoàn tất");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Phiên bản trò chơi của bạn đã cũ, vui lòng nâng cấp lên phiên bản mới nhất.");
}

}  // namespace shell
