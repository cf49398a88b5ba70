#pragma once
// An exception thrown by a host method, as the Java side would throw it: the message starts
// with the Java exception class ("java.lang.NoSuchMethodError: ..."). It reaches the caller of
// the host call uncaught, as a real host call's exception does.

#include <stdexcept>
#include <string>

namespace device {

class HostException : public std::runtime_error {
  public:
    HostException(const std::string& javaClass, const std::string& message)
        : std::runtime_error(message.empty() ? javaClass : javaClass + ": " + message),
          javaClass_(javaClass) {}

    const std::string& JavaClass() const { return javaClass_; }

  private:
    std::string javaClass_;
};

}  // namespace device
