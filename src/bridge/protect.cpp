/*
 * Carries a failure from bound C++ code to Lua in two steps. KeepError stores the caught message
 * in the VM's context, and RaiseKeptError, called after the catch block has ended, raises it from
 * there. The argument helpers start that path by throwing ScriptError.
 */
#include "bridge/protect.h"

#include <cstdlib>
#include <string>

#include "bridge/bound_function.h"
#include "bridge/object_box.h"
#include "bridge/vm_context.h"

namespace bridge::detail {

namespace {

// "bad argument #n to 'name' (" with n counted as the script sees it (self not counted).
std::string BadArgument(lua_State* L, int idx) {
    BoundFunction* f = CurrentFunction(L);
    // With selfArgs 1, stack index 3 is reported as #2; with no current function the index stays
    // as it is.
    const int n = idx - (f ? f->selfArgs : 0);
    return "bad argument #" + std::to_string(n) + " to '" + (f ? f->name : "?") + "' (";
}

}  // namespace

void KeepError(lua_State* L, const char* message, bool atScriptPosition) noexcept {
    VmContext* c = ContextOf(L);
    c->errorAtScriptPosition = atScriptPosition;
    c->errorMessageLost = false;
    try {
        // The copy may throw for lack of memory, which would terminate the process if it left this
        // noexcept function.
        c->pendingError.assign(message);
    } catch (...) {
        c->pendingError.clear();
        c->errorMessageLost = true;
    }
}

void RaiseKeptError(lua_State* L) {
    VmContext* c = ContextOf(L);
    const bool where = c->errorAtScriptPosition;
    if (where) luaL_where(L, 1);
    if (c->errorMessageLost)
        lua_pushliteral(L, "not enough memory");
    else
        lua_pushlstring(L, c->pendingError.data(), c->pendingError.size());
    // Lua holds its own copy by now.
    c->pendingError.clear();
    if (where) lua_concat(L, 2);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void ArgError(lua_State* L, int idx, const char* expected) {
    throw ScriptError(BadArgument(L, idx) + expected + " expected, got " + TypeNameAt(L, idx) +
                      ")");
}

void ArgErrorDetail(lua_State* L, int idx, const char* detail) {
    throw ScriptError(BadArgument(L, idx) + detail + ")");
}

void RaiseDestroyed(lua_State*) {
    throw ScriptError("object was destroyed");
}

}  // namespace bridge::detail
