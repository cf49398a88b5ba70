#pragma once
// The classes of the whole shell as the loader and the scripts know them, in binding order:
// the engine's and the toolkit's first, then each shell folder's from the lowest layer up (see
// src/layers.txt). Built once; the start-up registers its component classes with the engine and
// installs it in the Lua manager, which binds it into every new VM.

namespace bridge {
class LuaState;
}

namespace shell {

class ClassTable;

const ClassTable& ShellClasses();

// Binds every class of ShellClasses() into `lua` (a VM made outside the Lua manager).
void RegisterBindingTable(bridge::LuaState& lua);

}  // namespace shell
