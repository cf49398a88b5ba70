#pragma once
// The scripts' view of the frame-rate meter (FPSCalculator.Instance.MediumFps) and its
// overlay component ShowFPS.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterShowFPSLua(bridge::LuaState& lua);

}  // namespace shell
