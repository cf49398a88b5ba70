/*
 * Turns values into text for the log, using SecretMask for secrets and one process-wide switch,
 * off at start, for personal data.
 */
#include "platform/log_privacy.h"

#include "net/http/secret_mask.h"

namespace shell {

std::string LogPrivacy::Secret(std::string_view value) {
    return value.empty() ? std::string() : std::string(SecretMask::Mask);
}

std::string LogPrivacy::Masked(std::string_view text) {
    return SecretMask::MaskText(text);
}

std::string LogPrivacy::Pair(std::string_view name, std::string_view value) {
    // Under a secret name, abc becomes the mask but an empty value stays empty, so the line still
    // shows that nothing was there.
    return std::string(name) + ": " +
           (SecretMask::IsSecretKey(name) ? Secret(value) : std::string(value));
}

std::string LogPrivacy::Personal(std::string_view value) {
    if (value.empty()) return {};
    return testMode_ ? std::string(value) : std::string("(hidden)");
}

}  // namespace shell
