#pragma once
// The bridge's support scripts (lua/bridge/*.lua) as built into the shell: the script loader's
// last resort when neither the downloaded data nor the package carries them.

#include <span>
#include <string_view>

namespace shell {

struct BridgeSupportScript {
    std::string_view name;  // without ".lua" ("routines")
    std::string_view text;
};

std::span<const BridgeSupportScript> BridgeSupportScripts();

}  // namespace shell
