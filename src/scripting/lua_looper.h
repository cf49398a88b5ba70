#pragma once
// The bridge's per-frame driver: present on the manager host while a VM exists, it resumes the
// VM's script routines (coroutine.start/wait/step/waitfor) once per frame with the frame's
// scaled delta time. A routine that fails is dropped and its error reported with the Lua
// traceback; the others go on.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace bridge {
class LuaState;
class LuaCoroutineScheduler;
}  // namespace bridge

namespace shell {

class LuaLooper : public engine::Behaviour {
  public:
    // The machine and its routines; both belong to the Lua manager and outlive this component.
    void SetLuaState(bridge::LuaState* lua, bridge::LuaCoroutineScheduler* routines);
    bridge::LuaState* luaState() const { return lua_; }

    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("LuaLooper").Base(engine::kClass<engine::Behaviour>);
    }

  private:
    bridge::LuaState* lua_ = nullptr;
    bridge::LuaCoroutineScheduler* routines_ = nullptr;
};

}  // namespace shell
