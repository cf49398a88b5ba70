#pragma once
// Builds scene objects from the JSON tree of a scene or object template (see
// docs/scene-format.md) outside every scene and without running any hook, so that a fault
// anywhere in the tree leaves nothing behind: the caller either adopts the whole result into
// the object lifecycle or discards it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/handle.h"
#include "engine/ref_reader.h"

namespace engine {

class Component;
class Object;
class SceneObject;
class ObjectLifecycle;

class TreeBuilder : private RefReader {
  public:
    // `externals` serves {"$ext": n} references (copies of live objects); files may not use them.
    TreeBuilder(ObjectLifecycle& lifecycle, const std::vector<Handle<Object>>* externals = nullptr);
    ~TreeBuilder() override;

    // Builds every object node of the array `nodes` (named `where` in error texts, e.g.
    // "objects"). False on the first fault; Error() then says where and what.
    bool Build(const base::Json& nodes, const std::string& where);
    const std::string& Error() const { return error_; }

    // Every built object, parents before children, and the tops of the tree.
    std::vector<std::unique_ptr<SceneObject>> TakeObjects() { return std::move(objects_); }
    const std::vector<SceneObject*>& Roots() const { return roots_; }

  private:
    struct PendingField {
        Component* component;
        const base::Json* value;
        std::string where;
        std::string field;
    };

    SceneObject* BuildObject(const base::Json& node, const std::string& where, SceneObject* parent);
    void ApplyTransform(SceneObject& o, const base::Json* transform, const base::Json* rect,
                        const std::string& where);
    void BuildComponent(SceneObject& o, const base::Json& node, const std::string& where);
    void AddId(const base::Json& node, Object* target, const std::string& where);
    Object* Resolve(const base::Json& value) override;
    Object* ResolvePath(const std::string& path);
    [[noreturn]] void Fail(const std::string& where, const std::string& fault);

    ObjectLifecycle& lifecycle_;
    const std::vector<Handle<Object>>* externals_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::map<std::string, Object*> ids_;
    std::vector<PendingField> fields_;
    std::string error_;
};

}  // namespace engine
