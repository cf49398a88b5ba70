#pragma once
// The scripts' door to the device services: the attribution start-up the boot sequence calls,
// opening a link, quitting, and the system language the built-in texts start from. On Android
// the calls go to the host classes of the device; elsewhere they fall back to the engine or do
// nothing.

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

class PlatformUtilsSharp {
  public:
    // Switches the attribution SDK's debug logging on, initialises it with the developer key
    // `key` and starts it. The SDK is not present on this platform, so it does nothing.
    static void InitAppsFlyer(std::string_view key);

    // Android: host URLHelper.openURL(url). Elsewhere nothing.
    static void OpenUrl(const std::string& url);
    // Android: host MobilerLuaHelper.quitGame(). iOS: the engine quits. Elsewhere nothing.
    static void QuitGame();
    // The platform's system language (the engine's enumeration as a number). On iOS a Chinese
    // system language is refined by the language tag "en" to Chinese Traditional (41).
    static std::int32_t GetSystemLanguage();
};

}  // namespace shell
