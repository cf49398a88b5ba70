// Host answers as the platform services meet them: arbitrary bytes as the Google sign-in's
// answer (the wait always ends; a sign-in only with both texts), through the JSON readers of
// the host answers, as an Alipay order string, and through the log masker.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.h"
#include "device/payment_channel_host.h"
#include "engine/log.h"
#include "platform/host_answer.h"
#include "platform/log_privacy.h"
#include "platform/signin/google_sign_in_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    using shell::GoogleSignInManager;
    GoogleSignInManager::isLogging = true;
    GoogleSignInManager::LoggedIn = false;
    GoogleSignInManager::LoginCallBack(text);
    if (GoogleSignInManager::isLogging) std::abort();
    if (GoogleSignInManager::LoggedIn) {
        auto parsed = base::ParseJson(text);
        if (!parsed || !parsed.value.is_object() || !parsed.value["idToken"].is_string() ||
            parsed.value["idToken"].get<std::string>() != GoogleSignInManager::TokenString())
            std::abort();
    }

    if (auto object = shell::HostAnswer::Object("fuzz", text)) {
        if (!object->is_object()) std::abort();
        (void)shell::HostAnswer::Text(*object, "productId");
        (void)shell::HostAnswer::Bool(*object, "isSuccess");
    }

    const std::string trade = device::PaymentChannelHost::TradeNumberOf(text);
    if (trade.find('"') != std::string::npos) std::abort();

    (void)shell::LogPrivacy::Masked(text);
    return 0;
}
