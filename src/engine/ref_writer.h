#pragma once
// Writes a reference to an object while a live hierarchy is turned into a tree (for
// Instantiate): targets inside the copied hierarchy become {"$ref": "#id"}, others are kept as
// they are.

#include "base/json.h"

namespace engine {

class Object;

class RefWriter {
  public:
    virtual ~RefWriter() = default;
    virtual base::Json Write(const Object* target) = 0;
};

}  // namespace engine
