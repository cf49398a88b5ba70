#pragma once
// The platform services' classes in binding order: the platform utilities, the sign-in
// providers, the purchase managers and the rewarded-ad manager. AddTo puts them in a class
// table (see core/class_table.h); the components among them also go into the engine's field
// table, so scenes can carry them.

namespace shell {

class ClassTable;

class PlatformClasses {
  public:
    static void AddTo(ClassTable& t);
};

}  // namespace shell
