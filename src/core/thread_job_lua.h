#pragma once
// The scripts' view of job handles: waitable with coroutine.waitfor.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterThreadJobLua(bridge::LuaState& lua);

}  // namespace shell
