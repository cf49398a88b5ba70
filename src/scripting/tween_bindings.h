#pragma once
// The tweening library for the scripts: Tween (a running tween, its settings chainable),
// Tweens (making them: To, Move, LocalMove, LocalRotate, LocalRotateQuaternion, Scale; Kill,
// KillAll, IsTweening; defaultEase), and the enum tables Ease and LoopType.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterTweenLua(bridge::LuaState& lua);

}  // namespace shell
