#pragma once
// What the platform services may write to the log: tokens, purchase tokens, receipts,
// authorization codes, identity tokens and signatures never in the clear (the gateway
// client's SecretMask hides them: the line stays, the value reads "***"), e-mail addresses,
// phone numbers and names only in the test mode.

#include <string>
#include <string_view>

namespace shell {

class LogPrivacy {
  public:
    // A secret value as the log shows it: "***", or "" when there is none.
    static std::string Secret(std::string_view value);
    // A text that may carry secret members (JSON or query form), with their values hidden.
    static std::string Masked(std::string_view text);
    // `name: value` with the value hidden when the name is a secret one ("sign", "token" ...).
    static std::string Pair(std::string_view name, std::string_view value);
    // An e-mail address, a phone number or a person's name: itself in the test mode, else
    // "(hidden)".
    static std::string Personal(std::string_view value);

    // The test mode of the start-up component (on: personal data may be logged).
    static bool TestMode() { return testMode_; }
    static void SetTestMode(bool on) { testMode_ = on; }

  private:
    static inline bool testMode_ = false;
};

}  // namespace shell
