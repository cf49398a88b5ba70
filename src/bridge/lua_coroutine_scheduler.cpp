/*
 * Runs script coroutines through the Lua module "routines", whose functions are looked up once at
 * construction and called directly afterwards. A tick returns its failures as a list, which is
 * turned into LuaError objects for the error handler or, without one, into a single exception.
 */
#include "bridge/lua_coroutine_scheduler.h"

#include <optional>
#include <string>

#include "bridge/lua_state.h"

namespace bridge {

LuaCoroutineScheduler::LuaCoroutineScheduler(LuaState& lua)
    : module_(lua.Require("routines").As<LuaTable>()) {
    if (!module_.IsValid()) throw LuaError("module 'routines' did not return its table");
    tick_ = module_.RawGet<LuaFunction>("tick");
    stopAll_ = module_.RawGet<LuaFunction>("stopall");
    count_ = module_.RawGet<LuaFunction>("count");
}

void LuaCoroutineScheduler::Tick(double deltaTime) {
    LuaTable failures = tick_.Call<LuaTable>(deltaTime);
    if (!failures.IsValid()) return;
    std::optional<LuaError> first;
    const std::size_t n = failures.Length();
    for (std::size_t i = 1; i <= n; ++i) {
        LuaTable f = failures.RawGet<LuaTable>(static_cast<int>(i));
        LuaError e(f.RawGet<std::string>("message"), f.RawGet<std::string>("traceback"));
        // With a handler set, each failure is passed on in list order. Without one, the first is
        // kept and thrown after the loop, and later ones are dropped.
        if (onError_)
            onError_(e);
        else if (!first)
            first = std::move(e);
    }
    if (first) throw *first;
}

void LuaCoroutineScheduler::StopAll() {
    stopAll_.Call();
}

std::size_t LuaCoroutineScheduler::Count() const {
    return count_.Call<std::size_t>();
}

}  // namespace bridge
