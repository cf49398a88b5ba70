#!/usr/bin/env bash
# Fails when a source that must not see Lua reaches a Lua header through its #include lines,
# printing the chain of includes that leads there. Lua headers are for the bridge's own
# sources and the binding files (*_lua.cpp and src/scripting/*bindings*.cpp, with the headers
# only they include); every other source of src/, app/ and tools/ holds and calls Lua values
# through the bridge's Lua-free headers, and those headers (listed below) must stay free of
# Lua whoever includes them.
set -uo pipefail
cd "$(dirname "$0")/.."

lua_free_bridge_headers="erased_convert.h lua_coroutine_scheduler.h lua_error.h lua_function.h
  lua_ref.h lua_state.h lua_table.h native_modules.h script_error.h vm_life.h"

list=$(mktemp)
trap 'rm -f "$list"' EXIT
find src app tools \( -name '*.h' -o -name '*.cpp' \) -type f | sort >"$list"

# shellcheck disable=SC2046
awk -v free="$lua_free_bridge_headers" -v listfile="$list" '
function resolve(from, name,    dir, c) {
    dir = from; sub(/\/[^\/]*$/, "", dir)
    c = "src/" name;  if (c in exists) return c
    c = dir "/" name; if (c in exists) return c
    return ""
}
# The include chain from f to a Lua header, or "" when f sees none.
function chain(f,    i, n, t, r) {
    if (f in memo) return memo[f]
    memo[f] = ""   # a cycle reaches nothing new
    n = count[f]
    for (i = 1; i <= n; ++i) {
        t = edge[f, i]
        if (t ~ /^</) { memo[f] = f " -> " t; return memo[f] }
        r = chain(t)
        if (r != "") { memo[f] = f " -> " r; return memo[f] }
    }
    return ""
}
# Sources are judged by what they reach; other headers through the sources that include them.
function mayseeLua(f,    base) {
    if (f ~ /^src\/bridge\//) {
        base = f; sub(/^src\/bridge\//, "", base)
        return !(base in mustbefree)
    }
    if (f ~ /\.h$/) return 1
    if (f ~ /_lua\.cpp$/) return 1
    if (f ~ /^src\/scripting\/[^\/]*bindings[^\/]*\.cpp$/) return 1
    return 0
}
BEGIN {
    while ((getline line < listfile) > 0) { exists[line] = 1; files[++nfiles] = line }
    nfree = split(free, fl, /[ \n]+/)
    for (i = 1; i <= nfree; ++i) if (fl[i] != "") mustbefree[fl[i]] = 1
    for (k = 1; k <= nfiles; ++k) {
        f = files[k]
        while ((getline line < f) > 0) {
            if (line !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue
            name = line
            sub(/^[ \t]*#[ \t]*include[ \t]*/, "", name)
            if (name ~ /^</) {
                sub(/>.*/, ">", name)
                if (name ~ /^<(lua\.hpp|lua\.h|lauxlib\.h|lualib\.h|luajit\.h|luaconf\.h)>$/)
                    edge[f, ++count[f]] = name
                continue
            }
            sub(/^"/, "", name); sub(/".*/, "", name)
            if (name ~ /^(lua\.hpp|lua\.h|lauxlib\.h|lualib\.h|luajit\.h)$/) {
                edge[f, ++count[f]] = "<" name ">"
                continue
            }
            t = resolve(f, name)
            if (t != "") edge[f, ++count[f]] = t
        }
        close(f)
    }
    bad = 0
    for (k = 1; k <= nfiles; ++k) {
        f = files[k]
        if (mayseeLua(f)) continue
        r = chain(f)
        if (r != "") { print r; ++bad }
    }
    if (bad > 0) {
        printf "check-lua-boundary: %d file(s) see Lua headers; hold Lua values through the bridge'"'"'s Lua-free headers (bridge/erased_convert.h) or move the code into a binding file\n", bad
        exit 1
    }
}' </dev/null
