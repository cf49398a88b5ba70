#pragma once
// The scripts' door to the device services. For now it carries the attribution start-up the
// boot sequence calls; the attribution SDK is not present on this platform, so it does nothing.

#include <string_view>

namespace shell {

class PlatformUtilsSharp {
public:
    // Switches the attribution SDK's debug logging on, initialises it with the developer key
    // `key` and starts it.
    static void InitAppsFlyer(std::string_view key);
};

}  // namespace shell
