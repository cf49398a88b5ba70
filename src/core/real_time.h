#pragma once
// The engine's unscaled clock: unaffected by the game's time scale.

namespace shell {

class RealTime {
  public:
    // Unscaled seconds since start-up.
    static double time();
    // Unscaled duration of the last frame.
    static double deltaTime();
};

}  // namespace shell
