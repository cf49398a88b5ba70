#pragma once
// How the init procedures hand over to the scripts: a fresh Lua VM, the entry file, then the
// entry function.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

class ScriptStart {
  public:
    // Destroys the Lua manager's VM if one exists and starts a new one; sets the global
    // "IsTest" to true when `setIsTest`; runs `file`; reads the global `entry` and calls it with
    // no arguments. Script errors come out as bridge::LuaError; an `entry` that is not a
    // function, or no Lua manager, as std::runtime_error.
    static void RunEntry(std::string_view file, std::string_view entry, bool setIsTest = false);
    // Runs the entry the last RunEntry ran once more, the same way (a fresh VM first), for the
    // script watcher of development runs; false when none ran yet.
    static bool RerunLastEntry();

  private:
    struct Entry {
        std::string file;
        std::string entry;
        bool setIsTest = false;
    };
    static inline std::optional<Entry> last_;
};

}  // namespace shell
