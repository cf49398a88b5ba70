#pragma once
// Turns a live hierarchy into the JSON tree the builder reads, for Instantiate of a live object:
// every object and component gets an id, references inside the hierarchy are written as
// {"$ref": "#id"}, references to objects outside it as {"$ext": n} into External(), so the copy
// points at the same outside objects. Fields are copied through their getters; components
// whose class cannot be made from data are left out (with a warning).

#include <map>
#include <vector>

#include "base/json.h"
#include "engine/handle.h"
#include "engine/ref_writer.h"

namespace engine {

class Object;
class SceneObject;

class TreeWriter : private RefWriter {
  public:
    // An array holding the one object node of `root` and its descendants.
    base::Json Write(const SceneObject& root);
    const std::vector<Handle<Object>>& External() const { return external_; }

  private:
    void AssignIds(const SceneObject& o);
    base::Json WriteObject(const SceneObject& o);
    base::Json Write(const Object* target) override;

    std::map<const Object*, std::string> ids_;
    std::vector<Handle<Object>> external_;
};

}  // namespace engine
