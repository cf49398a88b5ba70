#pragma once
// Everything a binding file needs from the bridge. It sees Lua; code that only holds and calls
// Lua values includes the Lua-free headers it uses instead (lua_state.h, lua_function.h,
// lua_table.h, lua_ref.h, lua_error.h, lua_coroutine_scheduler.h).

#include "bridge/class.h"
#include "bridge/convert.h"
#include "bridge/enum_table.h"
#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
