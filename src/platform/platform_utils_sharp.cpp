#include "platform/platform_utils_sharp.h"

namespace shell {

void PlatformUtilsSharp::InitAppsFlyer(std::string_view key) {
    (void)key;
}

}  // namespace shell
