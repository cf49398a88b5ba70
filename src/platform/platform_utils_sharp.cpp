#include "platform/platform_utils_sharp.h"

#include "device/android_host_classes.h"
#include "device/device.h"
#include "engine/app.h"

namespace shell {

namespace {

engine::Platform CurrentPlatform() {
    if (device::Device* d = device::Device::Current()) return d->GetPlatform();
    if (engine::App* app = engine::App::Current()) return app->GetPlatform();
    return engine::Platform::Android;
}

// The iOS refinement reads this constant tag, not the device's.
constexpr std::string_view kIosLanguageTag = "en";

}  // namespace

void PlatformUtilsSharp::InitAppsFlyer(std::string_view key) {
    (void)key;
}

void PlatformUtilsSharp::OpenUrl(const std::string& url) {
    if (CurrentPlatform() != engine::Platform::Android) return;
    if (device::Device* d = device::Device::Current())
        d->Host().CallStatic<void>(device::AndroidHostClasses::kUrlHelper, "openURL", url);
}

void PlatformUtilsSharp::QuitGame() {
    switch (CurrentPlatform()) {
        case engine::Platform::Android:
            if (device::Device* d = device::Device::Current())
                d->Host().CallStatic<void>(device::AndroidHostClasses::kMobilerLuaHelper,
                                           "quitGame");
            return;
        case engine::Platform::IOS:
            if (engine::App* app = engine::App::Current()) app->Quit();
            return;
        default:
            return;
    }
}

std::int32_t PlatformUtilsSharp::GetSystemLanguage() {
    engine::SystemLanguage lan = engine::SystemLanguage::English;
    if (device::Device* d = device::Device::Current())
        lan = d->GetSystemLanguage();
    else if (engine::App* app = engine::App::Current())
        lan = app->GetSystemLanguage();
    const auto value = static_cast<std::int32_t>(lan);
    if (lan == engine::SystemLanguage::Chinese && CurrentPlatform() == engine::Platform::IOS)
        return kIosLanguageTag.starts_with("zh-Hans")
                   ? static_cast<std::int32_t>(engine::SystemLanguage::ChineseSimplified)
                   : static_cast<std::int32_t>(engine::SystemLanguage::ChineseTraditional);
    return value;
}

}  // namespace shell
