#pragma once
// Registers the components of the scripting host and the toolkit pieces it uses with the
// engine's component registry, with their serialized fields, so scenes and object templates
// can carry them: LuaBehaviour (Objects, ListObjects, ListStrings, LuaFilePath, LuaClassName),
// ListBehaviour, InternalData, UIButton, UIEventListener. Idempotent; the Lua manager calls it
// when it is created, and a program should call it before loading a scene that uses them.

namespace shell {

class ScriptingComponents {
  public:
    static void Register();
};

}  // namespace shell
