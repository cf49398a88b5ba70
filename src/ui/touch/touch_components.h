#pragma once
// The touch and drag classes for the class table, in binding order: the enum table TouchEvent,
// UITouch, UIScrollRect, UICanDrop, UICanDrag, DragableCard. AddTo puts them in a table;
// Register puts them (and the engine UI's components) into the engine's field table, so scenes
// and object templates can carry them. Idempotent.

namespace shell {

class ClassTable;

class TouchComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
