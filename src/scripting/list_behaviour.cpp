/*
 * Passes focus changes to the stored Lua function, skipping an invalid one.
 */
#include "scripting/list_behaviour.h"

namespace shell {

void ListBehaviour::OnApplicationFocus(bool focused) {
    if (luafunc.IsValid()) luafunc.Call(focused);
}

}  // namespace shell
