#pragma once
// What the core asks of the scripting host without knowing it: the current VM (the event
// manager's "EVTM.dispatch", script procedures, the game manager's application hooks) and a
// full collection. The Lua manager implements it and is found under its registry name.

namespace bridge {
class LuaState;
}

namespace shell {

class ScriptHost {
  public:
    // The running VM, or nullptr between DestroyLua and the next start.
    virtual bridge::LuaState* lua() const = 0;
    // A full garbage collection of the VM; nothing without one.
    virtual void LuaGC() = 0;

  protected:
    ~ScriptHost() = default;
};

}  // namespace shell
