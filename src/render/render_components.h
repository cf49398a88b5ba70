#pragma once
// The render effects' classes for the class table (fog of war, GPU skinning, battle effects,
// render order and lightmaps, camera shake, line and texture-scroll animation): AddTo puts
// them in a table, Register puts them into the engine's field table, so scenes and templates
// can carry them. Register is idempotent.

namespace shell {

class ClassTable;

class RenderComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
