#pragma once
// The error a script raised inside a call made from C++: its message and the Lua traceback at
// the point it was raised. what() is the message alone, so nesting keeps messages short.

#include <stdexcept>
#include <string>

namespace bridge {

class LuaError : public std::runtime_error {
  public:
    explicit LuaError(std::string message, std::string traceback = {})
        : std::runtime_error(message),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {}

    const std::string& Message() const { return message_; }
    // "stack traceback:\n\t..." as Lua prints it; empty when none was taken (out of memory).
    const std::string& Traceback() const { return traceback_; }
    // Message and traceback on separate lines, the form the engine log shows.
    std::string Describe() const {
        return traceback_.empty() ? message_ : message_ + "\n" + traceback_;
    }

  private:
    std::string message_;
    std::string traceback_;
};

}  // namespace bridge
