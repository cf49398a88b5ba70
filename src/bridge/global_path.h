#pragma once
// Dotted global paths ("EVTM.dispatch", "UI.Button"): each part names a field of the table the
// parts before it lead to, starting from the globals. Every walk of such a path in the bridge
// goes through these two functions.

#include <optional>
#include <string_view>

#include <lua.hpp>

namespace bridge::detail {

enum class PathAccess {
    Honour,     // fields read with metamethods (inherited fields are found); protected calls only
    Raw,        // fields read raw: no Lua code runs
    RawCreate,  // raw, and a part that is missing or not a table becomes a fresh table
};

// Pushes the value at `path`: nil when a part before the last is not a table.
void PushPath(lua_State* L, std::string_view path, PathAccess access);
// Pushes the table that holds the last part of `path` (the globals for a one-part path) and
// returns that part; pushes nothing and returns nullopt when there is no such table.
std::optional<std::string_view> PushParentOf(lua_State* L, std::string_view path,
                                             PathAccess access);

}  // namespace bridge::detail
