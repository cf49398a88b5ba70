/*
 * Fills the German table with one text for each key in StrConstantKey::All.
 */
#include "localization/str_constants_de.h"

#include "localization/str_constant_key.h"

namespace shell {

// A key left out here would not fall back to English: GetStrSharp would return an empty string for
// it.
void StrConstants_De::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Suche nach Updates");
    // The bracketed status is part of the fixed text, and nothing here replaces its number. The
    // wording addresses the player informally (du), as do the other full sentences.
    AddStrItem(
        StrConstantKey::CheckVersionFail,
        "Bitte überprüfe deine Netzwerkverbindung und versuche es später erneut.[Status:100]");
    AddStrItem(StrConstantKey::Btn_Ok, "OK");
    AddStrItem(StrConstantKey::Btn_Cancel, "Abbrechen");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Warnung");
    // The two literals join into one string, so the space after "bei" has to stay.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "Derzeit ist kein WLAN verfügbar. Wenn du den Download fortsetzt, können Kosten bei "
               "deinem Mobilfunkanbieter entstehen.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Ressourcen werden heruntergeladen");
    AddStrItem(StrConstantKey::Downloaded, "Heruntergeladen");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo,
               "Download fehlgeschlagen, bitte versuche es erneut.");
    AddStrItem(StrConstantKey::Decompressing_Files, "Ressourcen werden vorbereitet");
    AddStrItem(StrConstantKey::UpdateFinish, "Update abgeschlossen");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Deine Spielversion ist veraltet. Bitte aktualisiere auf die neueste Version.");
}

}  // namespace shell
