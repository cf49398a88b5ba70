#pragma once
// The base of the shell's composite widgets. On creation it runs CreateChildren,
// CreateChildrenComplete and LayoutChildren in that order, and LayoutChildrenStart on its first
// frame; derived widgets put their work in those hooks. Children come from object templates.

#include <string>
#include <string_view>

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace engine {
class ObjectTemplate;
class SceneObject;
}  // namespace engine

namespace shell {

class UIComponentBase : public engine::Behaviour {
  public:
    // The resource path of the template this widget was created from; handed on to children.
    std::string templatePath;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIComponentBase").Base(engine::kClass<engine::Behaviour>);
        d.Field("templatePath", &UIComponentBase::templatePath);
    }
    // The last value given to SetVisible.
    bool _visible = true;

    void Awake() final;
    void Start() final;

    virtual void CreateChildren() {}
    virtual void CreateChildrenComplete() {}
    virtual void LayoutChildren() {}
    virtual void LayoutChildrenStart() {}

    // Instantiates the template under this object, puts this object's whole subtree on its
    // layer, and hands this widget's templatePath to a UIComponentBase on the new object.
    engine::SceneObject* AddChild(const engine::ObjectTemplate& tmpl);
    // The same with a copy of a live object standing in for the template.
    engine::SceneObject* AddChild(const engine::SceneObject& original);
    // The same with a built-in template by path; the child gets `path` as its templatePath.
    // nullptr (the load logs why) when no such template exists.
    engine::SceneObject* AddChild(std::string_view path);
    // A built-in template instantiated under `parent`: no layer change, no templatePath.
    static engine::SceneObject* AddChildToObj(engine::SceneObject* parent, std::string_view path);
    // Destroys this widget's scene object (at the end of the frame).
    void RemoveFromParent();

    // Read: the stored flag, whatever the hierarchy above does. Write: stores it and switches
    // the scene object.
    virtual bool visible() const { return _visible; }
    virtual void SetVisible(bool value);

  private:
    engine::SceneObject* Adopt(engine::SceneObject* child);
};

}  // namespace shell
