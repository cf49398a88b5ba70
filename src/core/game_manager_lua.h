#pragma once
// The scripts' view of the game manager and its procedures: GameManager (ChangeState,
// CurrentState, CurrentStateName), Proc (type) and LuaProc (LuaObject).

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterGameManagerLua(bridge::LuaState& lua);

}  // namespace shell
