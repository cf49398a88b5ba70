/*
 * Fills the Russian table that MakeTable builds for index 7.
 */
#include "localization/str_constants_ru.h"

#include "localization/str_constant_key.h"

namespace shell {

void StrConstants_Ru::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Проверка обновлений");
    // Uses the polite plural form of address, as the update and retry messages below do.
    AddStrItem(StrConstantKey::CheckVersionFail,
               "Проверьте подключение к сети и повторите попытку позже.[статус:100]");
    AddStrItem(StrConstantKey::Btn_Ok, "ОК");
    // Cyrillic letters take two bytes each in UTF-8, so this six-letter label has size 12; cutting
    // a text at an odd byte count would split a letter.
    AddStrItem(StrConstantKey::Btn_Cancel, "Отмена");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Внимание");
    // The first literal ends in a space that keeps "за" and "трафик" apart.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "Сейчас Wi-Fi недоступен. Если продолжить загрузку, оператор может взимать плату за "
               "трафик.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Загрузка ресурсов");
    AddStrItem(StrConstantKey::Downloaded, "Загрузка завершена");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "Ошибка загрузки, повторите попытку.");
    AddStrItem(StrConstantKey::Decompressing_Files, "Подготовка ресурсов");
    AddStrItem(StrConstantKey::UpdateFinish, "Обновление завершено");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Ваша версия игры устарела. Пожалуйста, обновите её до последней версии.");
}

}  // namespace shell
