#pragma once
// A JNI method signature ("(Ljava/lang/String;I)V"), parsed so host calls can be matched by
// name and signature. "(*)" in place of the parameters takes any arguments, for host methods
// the callers pass loosely typed values to.
//
// Matching is JNI's, minus class hierarchies (the stand-in knows none): primitives must be
// the same type (an int also fits a long parameter), a String parameter takes a string or
// null, and any other object or array parameter takes any object reference or null.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host_value.h"

namespace device {

class HostSignature {
  public:
    // Nullopt when `text` is not a well-formed signature.
    static std::optional<HostSignature> Parse(std::string_view text);
    // The signature a call with these arguments and this result type has.
    static std::string Of(const std::vector<HostValue>& args, HostType result);

    const std::string& Text() const { return text_; }
    bool AnyArguments() const { return anyArguments_; }
    const std::vector<std::string>& Parameters() const { return parameters_; }
    const std::string& Result() const { return result_; }

    bool Accepts(const std::vector<HostValue>& args) const;
    bool Returns(HostType type) const;

  private:
    std::string text_;
    bool anyArguments_ = false;
    std::vector<std::string> parameters_;  // one JNI type code each
    std::string result_;
};

}  // namespace device
