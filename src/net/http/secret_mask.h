#pragma once
// Hides the values of secret-carrying members (session ids, tokens, passwords, signatures,
// store receipts and authorization codes) in texts written to the log, so a shared log leaks
// no session and no purchase. The rest of the text keeps its exact form.

#include <string>
#include <string_view>

namespace shell {

class SecretMask {
  public:
    static constexpr const char* Mask = "***";

    // Whether a member or parameter of this name carries a secret: "sessionid", "token",
    // "password", "sign", "receipt", "authorizationCode" and their kin, compared without case,
    // '_' or '-'.
    static bool IsSecretKey(std::string_view name);

    // Every `"key": value` whose key is secret gets the value "***" (in quotes, whatever the
    // value was: string, number, object or array); an empty string stays empty. Works on any text,
    // JSON or not, pretty or compact; what does not look like a member is copied unchanged.
    static std::string MaskJsonText(std::string_view text);

    // Query and form parameters: every `key=value` after '?', '&' or ';' (or at the start)
    // whose key is secret gets the value ***.
    static std::string MaskQuery(std::string_view text);

    // Both of the above.
    static std::string MaskText(std::string_view text) { return MaskQuery(MaskJsonText(text)); }
};

}  // namespace shell
