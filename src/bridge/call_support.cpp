/*
 * Runs Lua functions from C++ on the VM's caller thread and turns a failed call into LuaError.
 * CallOnCaller pushes the function and arguments, makes the protected call and reads the results;
 * ThrowCallError joins the error message with the traceback kept in VmContext.
 */
#include "bridge/call_support.h"

#include <string>

#include "bridge/lua_error.h"
#include "bridge/vm_context.h"

namespace bridge::detail {

void ThrowCallError(lua_State* L, int status, int base) {
    std::string message;
    if (status == LUA_ERRMEM) {
        message = "not enough memory";
    } else if (const char* s = lua_tostring(L, -1)) {
        message = s;
    } else {
        // An error raised with a table gives "(error object is a table value)".
        message = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }
    VmContext* d = ContextOf(L);
    std::string traceback = std::move(d->lastTraceback);
    // Cleared so that a later failure which records no traceback does not report this one.
    d->lastTraceback.clear();
    // Dropped only after the message is copied, since the string belongs to Lua and may be
    // collected once off the stack.
    lua_settop(L, base);
    throw LuaError(std::move(message), std::move(traceback));
}

namespace {

struct CallerDepth {
    explicit CallerDepth(VmLife& l) : life(l) { ++life.callerDepth; }
    ~CallerDepth() { --life.callerDepth; }
    CallerDepth(const CallerDepth&) = delete;
    CallerDepth& operator=(const CallerDepth&) = delete;
    VmLife& life;
};

// Restores the thread's stack height, also when reading a result throws.
struct RestoreTop {
    lua_State* L;
    int top;
    ~RestoreTop() { lua_settop(L, top); }
};

}  // namespace

void CallOnCaller(VmLife& life, void (*push)(lua_State*, const void*), const void* function,
                  const ErasedArg* args, int nargs, const ErasedResult* results, int nresults) {
    lua_State* T = life.caller;
    const int base = lua_gettop(T);
    // The handler waits in the thread's first slot unless a call is running on the thread.
    int handler = 1;
    // A nested call can't rely on slot 1, so it pushes its own handler: with base 5, the handler
    // is in slot 6 and the function in slot 7.
    if (life.callerDepth > 0) {
        PushHandler(T, life);
        handler = base + 1;
    }
    // lua_pcall replaces the function and its arguments with the results, so the first result
    // lands in the function's slot.
    const int first = lua_gettop(T) + 1;
    push(T, function);
    PushErasedArgs(T, args, nargs, base);
    int status = 0;
    {
        CallerDepth depth(life);
        status = lua_pcall(T, nargs, nresults, handler);
    }
    if (status != 0) ThrowCallError(T, status, base);
    RestoreTop restore{T, base};
    ReadErasedResults(T, first, results, nresults);
}

}  // namespace bridge::detail
