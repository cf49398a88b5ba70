#pragma once
// What bound code throws for a mistake of the script that called it (a bad argument, a
// destroyed object, a member that does not exist). Its message reaches the script with the
// script's position in front, as the Lua library's own errors do ("main.lua:3: bad argument
// #1 to 'Util.GetTime' (number expected, got nil)"). Any other std::exception thrown by bound
// code reaches the script as its what() alone.

#include <stdexcept>

namespace bridge {

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace bridge
