#pragma once
// Reading the JSON texts the host and the payment channels answer with. An answer that is
// not the JSON expected (not JSON, not an object, a member missing or of the wrong type) is
// one clear error line naming the receiver and what was wrong, and the caller treats it as a
// failed answer; it never throws.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace shell {

class HostAnswer {
  public:
    // The answer as a JSON object; nullopt (logged) when it is not one.
    static std::optional<base::Json> Object(std::string_view who, std::string_view text);
    // A member of the wanted type, or nullopt. `Text` also takes a number, as its text.
    static std::optional<std::string> Text(const base::Json& object, std::string_view key);
    static std::optional<bool> Bool(const base::Json& object, std::string_view key);
    // Logs "<who>: <what>" at error level: the one line of a failed answer.
    static void Fail(std::string_view who, std::string_view what);
};

}  // namespace shell
