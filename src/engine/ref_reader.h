#pragma once
// Turns a reference value of a scene or template file ({"$ref": "..."}) into the object it names
// while the tree is being built. Throws FieldError for a reference that names nothing.

#include <stdexcept>
#include <string>

#include "base/json.h"

namespace engine {

class Object;

// A bad field value: the builder prefixes where it happened and reports it as one line.
class FieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RefReader {
  public:
    virtual ~RefReader() = default;
    // nullptr for a JSON null; the object for a reference; throws FieldError otherwise.
    virtual Object* Resolve(const base::Json& value) = 0;
};

}  // namespace engine
