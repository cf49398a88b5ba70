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
        message = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }
    VmContext* d = ContextOf(L);
    std::string traceback = std::move(d->lastTraceback);
    d->lastTraceback.clear();
    lua_settop(L, base);
    throw LuaError(std::move(message), std::move(traceback));
}

}  // namespace bridge::detail
