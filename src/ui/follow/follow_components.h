#pragma once
// The follow-target, polygon hit area and letter-spacing classes for the class table, in
// binding order: UIFollowTarget, UIPolygon, TextSpacing (with its record TextSpacing.Line).
// AddTo puts them in a table; Register puts them (and the engine UI's and toolkit's components)
// into the engine's field table, so scenes and object templates can carry them. Idempotent.

namespace shell {

class ClassTable;

class FollowComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
