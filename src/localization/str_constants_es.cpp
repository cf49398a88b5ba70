/*
 * Fills the Spanish table, key by key in the order of StrConstantKey::All.
 */
#include "localization/str_constants_es.h"

#include "localization/str_constant_key.h"

namespace shell {

// The order of the calls does not matter for lookups, since the map sorts by key; keeping it the
// same in each language makes the tables easy to compare.
void StrConstants_Es::InitStrDic() {
    AddStrItem(StrConstantKey::CheckVersion, "Buscando actualizaciones");
    // The word inside the brackets is translated too, so text matching on "status" would not find
    // it here.
    AddStrItem(StrConstantKey::CheckVersionFail,
               "Comprueba tu conexión de red e inténtalo de nuevo más tarde.[estado:100]");
    AddStrItem(StrConstantKey::Btn_Ok, "Aceptar");
    AddStrItem(StrConstantKey::Btn_Cancel, "Cancelar");
    AddStrItem(StrConstantKey::BtnLabel_Title, "Advertencia");
    // The space that ends the first literal separates "podría" from "cobrarte" once the two are
    // joined.
    AddStrItem(StrConstantKey::DownloadUseMobileData,
               "La red Wi-Fi no está disponible. Si continúas con la descarga, tu operador podría "
               "cobrarte por el uso de datos.");
    AddStrItem(StrConstantKey::Download_Resource_Files, "Descargando recursos");
    AddStrItem(StrConstantKey::Downloaded, "Descarga completada");
    AddStrItem(StrConstantKey::MD5DownloadErrorInfo, "Error en la descarga, inténtalo de nuevo.");
    AddStrItem(StrConstantKey::Decompressing_Files, "Preparando recursos");
    AddStrItem(StrConstantKey::UpdateFinish, "Actualización completada");
    AddStrItem(StrConstantKey::FORCE_UPDATE,
               "Tu versión del juego está desactualizada. Actualiza a la última versión.");
}

}  // namespace shell
