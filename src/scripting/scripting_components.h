#pragma once
// The classes of the scripting host and of the layers it binds (engine, toolkit), in binding
// order: AddTo puts them in a class table; Register puts their component classes (LuaBehaviour,
// ListBehaviour, LuaLooper and the toolkit's) into the engine's field table, so scenes and
// object templates can carry them. Register is idempotent; the Lua manager calls it when it is
// created, and a program calls it (through the wiring) before its first scene loads.

namespace shell {

class ClassTable;

class ScriptingComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
