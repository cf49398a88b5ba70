/*
 * Fills the French table; the sentences address the player formally (vous), a tone that new texts
 * should keep.
 */
#include "localization/str_constants_fr.h"

#include "localization/str_constant_key.h"

namespace shell {

// AddStrItem copies key and text into the map, so the table does not depend on the literals
// afterwards.
void StrConstants_Fr::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Recherche de mises à jour");
    // French spacing puts a blank before the colon, so this suffix reads "statut : 100" and
    // differs from the English one in more than the word.
    AddStrItem(StrConstantKey::CheckVersionFail,
               "Veuillez vérifier votre connexion réseau et réessayer plus tard.[statut : 100]");
    AddStrItem(StrConstantKey::Btn_Ok, "OK");
    AddStrItem(StrConstantKey::Btn_Cancel, "Annuler");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Avertissement");
    // Two adjacent literals form one sentence; the break falls after the space behind "peut".
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "Le Wi-Fi n'est pas disponible actuellement. Poursuivre le téléchargement peut "
               "entraîner des frais de la part de votre opérateur.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Téléchargement des ressources");
    AddStrItem(StrConstantKey::Downloaded, "Téléchargement terminé");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo,
               "Échec du téléchargement, veuillez réessayer.");
    AddStrItem(StrConstantKey::Decompressing_Files, "Préparation des ressources");
    AddStrItem(StrConstantKey::UpdateFinish, "Mise à jour terminée");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Votre version du jeu est obsolète, veuillez installer la dernière version.");
}

}  // namespace shell
