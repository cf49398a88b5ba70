#!/usr/bin/env python3
"""Checks the #include lines of src/, app/, tools/, bench/ and fuzz/ against the layers of
src/layers.txt and the rules that hold beside them. Prints each offending include as
file:line and exits 1 when there is one.

  - A folder of src/ includes its own headers and those of the folders below it, never one
    above or beside it.
  - base, engine, tween, toolkit and device never see Lua headers; only the bridge and the
    Lua faces (*_lua.cpp, and the scripting folder that binds the lower layers) do.
  - Nothing in src/ includes app/, tools/ or tests/; benchmarks and fuzz targets include no
    test headers.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
LUA_HEADERS = {"lua.hpp", "lua.h", "lauxlib.h", "lualib.h", "luajit.h", "luaconf.h"}
NO_LUA = {"base", "engine", "tween", "toolkit", "device"}
SOURCE_EXT = (".cpp", ".cc", ".h", ".hpp")


def read_layers(path):
    deps, order = {}, []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, rest = line.partition(":")
            name = name.strip()
            below = rest.split()
            for b in below:
                if b not in deps:
                    sys.exit(f"{path}:{n}: '{name}' builds on '{b}', which is not listed above it")
            deps[name] = below
            order.append(name)
    reach = {}
    for name in order:
        r = set()
        for b in deps[name]:
            r.add(b)
            r |= reach[b]
        reach[name] = r
    return order, reach


def sources(top):
    for d, _, files in os.walk(top):
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.join(d, f)


def includes(path):
    with open(path, errors="replace") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1), m.group(2)


def main():
    order, reach = read_layers(os.path.join(SRC, "layers.txt"))
    problems = []

    def flag(path, n, what):
        problems.append(f"{os.path.relpath(path, ROOT)}:{n}: {what}")

    folders = set(order)
    for top in sorted(os.listdir(SRC)):
        if os.path.isdir(os.path.join(SRC, top)) and top not in folders:
            problems.append(f"src/{top}: a folder that src/layers.txt does not place")

    for path in sources(SRC):
        rel = os.path.relpath(path, SRC)
        layer = rel.split(os.sep, 1)[0]
        if layer not in folders:
            continue
        for n, kind, inc in includes(path):
            if kind == "<":
                if inc in LUA_HEADERS and layer in NO_LUA:
                    flag(path, n, f'#include <{inc}>: {layer} knows no Lua')
                continue
            if inc.startswith("../") or inc.split("/", 1)[0] in ("app", "tools", "tests"):
                flag(path, n, f'#include "{inc}": src/ never includes app/, tools/ or tests/')
                continue
            if inc in LUA_HEADERS and layer in NO_LUA:
                flag(path, n, f'#include "{inc}": {layer} knows no Lua')
                continue
            target = inc.split("/", 1)[0]
            if "/" not in inc or target not in folders:
                if not os.path.exists(os.path.join(os.path.dirname(path), inc)):
                    flag(path, n, f'#include "{inc}": not a header of src/')
                continue
            if target != layer and target not in reach[layer]:
                # Above: the target builds on this layer; else the two stand side by side.
                where = "above" if layer in reach[target] else "beside"
                flag(path, n, f'#include "{inc}": {target} is {where} {layer} in src/layers.txt')

    tests_dir = os.path.join(ROOT, "tests")
    for top in ("bench", "fuzz", "app", "tools"):
        for path in sources(os.path.join(ROOT, top)):
            for n, kind, inc in includes(path):
                if kind == "<":
                    continue
                if inc.startswith("tests/") or inc.startswith("../"):
                    flag(path, n, f'#include "{inc}": {top}/ includes no test headers')
                    continue
                local = os.path.exists(os.path.join(os.path.dirname(path), inc))
                in_src = os.path.exists(os.path.join(SRC, inc))
                if not local and not in_src and os.path.exists(os.path.join(tests_dir, inc)):
                    flag(path, n, f'#include "{inc}": {top}/ includes no test headers')

    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against src/layers.txt")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
