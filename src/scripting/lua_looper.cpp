/*
 * Hands each frame's delta time to the routine scheduler, and idles while a pointer is null or the
 * VM is disposed, as after SetLuaState(nullptr, nullptr).
 */
#include "scripting/lua_looper.h"

#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_state.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace shell {

void LuaLooper::SetLuaState(bridge::LuaState* lua, bridge::LuaCoroutineScheduler* routines) {
    lua_ = lua;
    routines_ = routines;
}

void LuaLooper::Update() {
    if (lua_ == nullptr || lua_->IsDisposed() || routines_ == nullptr) return;
    routines_->Tick(engine::Time::DeltaTime());
}

}  // namespace shell
