#pragma once
// The shell's UI widgets, in binding order: UIComponentBase, WidgetUIBase, BtnTemplate (with the
// enum table BtnType), UIEvent, UIEffect, UIParam, MapElementId, ConfirmDialog. AddTo puts them in
// a class table; Register puts them (and the toolkit's components) into the engine's field table,
// so scenes and object templates can carry them. Register is idempotent.

namespace shell {

class ClassTable;

class UIWidgetComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
