#pragma once
// The procedural widgets for the class table, in binding order: UISpriteInherited,
// UIPieceSprite, UIMesh, UILine, UIRotation, UIStretch, Radar. AddTo puts them in a table;
// Register puts them (and the toolkit's and engine UI's components) into the engine's field
// table, so scenes and object templates can carry them. Idempotent.

namespace shell {

class ClassTable;

class ProceduralComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
