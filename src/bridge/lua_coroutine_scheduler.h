#pragma once
// The host side of script routines (coroutine.start/wait/step/waitfor from the support script
// "routines"). The component that hosts them (the Lua manager) ticks the scheduler once per
// frame with the frame's scaled delta time and calls StopAll when it stops; the bridge itself
// knows nothing of components.

#include <cstddef>
#include <functional>

#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_table.h"

namespace bridge {

class LuaState;

class LuaCoroutineScheduler {
  public:
    using ErrorHandler = std::function<void(const LuaError&)>;

    // Binds to the VM's "routines" module, loading it if needed (through the search path).
    explicit LuaCoroutineScheduler(LuaState& lua);

    // Resumes the routines due this frame. A routine that fails is dropped and its error goes
    // to the error handler; without one, Tick throws the first failure after the whole pass.
    void Tick(double deltaTime);
    // Stops every routine (they are not resumed again).
    void StopAll();
    // Routines started and not yet finished or stopped.
    std::size_t Count() const;

    void SetErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

  private:
    LuaTable module_;
    LuaFunction tick_;
    LuaFunction stopAll_;
    LuaFunction count_;
    ErrorHandler onError_;
};

}  // namespace bridge
