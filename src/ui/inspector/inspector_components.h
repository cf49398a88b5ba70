#pragma once
// The hierarchy inspector for the class table. AddTo puts it in a table; Register puts it into
// the engine's field table, so scenes and object templates can carry it. Idempotent.

namespace shell {

class ClassTable;

class InspectorComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
