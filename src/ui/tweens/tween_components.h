#pragma once
// The tween and animated-widget classes for the class table, in binding order: SHTween, UITween,
// UIInterval, UIMovie, UILimitLabel, Rotate, MoveX. AddTo puts them in a table; Register puts
// them (and the toolkit's and engine UI's components) into the engine's field table, so scenes
// and object templates can carry them. Idempotent.

namespace shell {

class ClassTable;

class TweenComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
