#pragma once
// Everything a binding file or the Lua manager needs from the bridge.

#include "bridge/class.h"
#include "bridge/convert.h"
#include "bridge/enum_table.h"
#include "bridge/lua_coroutine_scheduler.h"
#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
