#pragma once
// The manager "LuaManager": owns the one Lua VM of the process. InitStart makes and starts a
// VM (native modules, the binding table, routine support hosted on this component, search
// paths for the process's pointer width, the bridge's start-up scripts, the per-frame driver);
// DestroyLua ends it. The init procedures and the loading screen restart the VM each time they
// start the scripts: DestroyLua, then InitStart.
//
// Shell code checks lua() before it calls into the scripts: after DestroyLua it is nullptr
// until the next InitStart.

#include <memory>
#include <stdexcept>
#include <string_view>

#include "base/handle.h"
#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_state.h"
#include "core/manager.h"
#include "core/script_host.h"
#include "scripting/lua_loader.h"

namespace shell {

class ClassTable;
class LuaLooper;

class LuaManager : public Manager, public ScriptHost {
  public:
    LuaManager();
    ~LuaManager() override;

    // Makes the script loader; the VM is not started yet.
    void Awake() override;
    void OnDestroy() override;

    // Creates and starts a new VM. It replaces lua() without disposing a previous one, so
    // callers call DestroyLua() first. A module that fails to open or a start-up script error
    // propagates (std::runtime_error, bridge::LuaError).
    void InitStart();
    // Destroys the per-frame driver, disposes the VM and stops every routine running on this
    // component (the VM's script routines and the engine routines). Harmless when repeated.
    void DestroyLua();
    // Runs a script file; R is its first result. Throws std::runtime_error without a VM and
    // bridge::LuaError for a missing, refused or failing script.
    template <class R = void>
    R DoFile(std::string_view filename);
    // A full garbage collection of the VM; nothing without one.
    void LuaGC() override;

    bridge::LuaState* lua() const override { return lua_.get(); }
    LuaLoader* loader() const { return loader_.get(); }
    LuaLooper* loop() const { return loop_.Get(); }
    // The VM's script routines (nullptr without a VM).
    bridge::LuaCoroutineScheduler* routines() const { return routines_.get(); }

    // The classes bound into every new VM: the whole shell's, installed once at start by the
    // wiring (boot/start_up.h), which knows every layer.
    static void SetClassTable(const ClassTable* classes) { ClassTable_() = classes; }

    // The search roots for the process's pointer width: "Lua64" on 64-bit, "Lua" on 32-bit.
    static const char* ScriptRoot() { return sizeof(void*) == 8 ? "Lua64" : "Lua"; }

  private:
    static const ClassTable*& ClassTable_() {
        static const ClassTable* classes = nullptr;
        return classes;
    }

    std::unique_ptr<LuaLoader> loader_;
    std::unique_ptr<bridge::LuaState> lua_;
    // Declared after lua_ so it goes first: it lets go of its references while the VM lives.
    std::unique_ptr<bridge::LuaCoroutineScheduler> routines_;
    base::Handle<LuaLooper> loop_;
};

template <class R>
R LuaManager::DoFile(std::string_view filename) {
    if (!lua_) throw std::runtime_error("no Lua VM: cannot run " + std::string(filename));
    try {
        return lua_->DoFile<R>(filename);
    } catch (const bridge::LuaError&) {
        throw;
    } catch (const std::exception& e) {
        // The loader's refusals reach here outside any Lua call; they are script errors too.
        throw bridge::LuaError(e.what());
    }
}

}  // namespace shell
