/*
 * Runs the widget hooks from the engine's Awake and Start and creates children from templates.
 * Each AddChild form passes through Adopt, which sets the layers and hands on templatePath; the
 * path form then overwrites that with its own path. AddChildToObj takes neither step.
 */
#include "ui/widgets/ui_component_base.h"

#include "engine/app.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"

namespace shell {

namespace {

void SetLayerRecursively(engine::SceneObject& go, int layer) {
    go.SetLayer(layer);
    for (engine::Transform* child : go.GetTransform().Children())
        SetLayerRecursively(child->Owner(), layer);
}

std::shared_ptr<const engine::ObjectTemplate> BuiltInTemplate(std::string_view path) {
    engine::App* app = engine::App::Current();
    // Null stands for both no running app and no such template, so callers need one check.
    return app ? app->LoadTemplate(path) : nullptr;
}

}  // namespace

void UIComponentBase::Awake() {
    CreateChildren();
    CreateChildrenComplete();
    LayoutChildren();
}

void UIComponentBase::Start() {
    LayoutChildrenStart();
}

engine::SceneObject* UIComponentBase::AddChild(const engine::ObjectTemplate& tmpl) {
    return Adopt(engine::Object::Instantiate(tmpl, &GetTransform()));
}

engine::SceneObject* UIComponentBase::AddChild(const engine::SceneObject& original) {
    return Adopt(engine::Object::Instantiate(original, &GetTransform()));
}

engine::SceneObject* UIComponentBase::Adopt(engine::SceneObject* child) {
    if (!child) return nullptr;
    // Walks from the owner rather than from the new child, so children that arrived by other means
    // end up on this layer too.
    SetLayerRecursively(Owner(), Owner().Layer());
    if (auto* widget = child->GetComponent<UIComponentBase>()) widget->templatePath = templatePath;
    return child;
}

engine::SceneObject* UIComponentBase::AddChild(std::string_view path) {
    auto tmpl = BuiltInTemplate(path);
    if (!tmpl) return nullptr;
    engine::SceneObject* child = AddChild(*tmpl);
    if (!child) return nullptr;
    // Has to follow AddChild, because Adopt has just written this widget's own templatePath into
    // the child.
    if (auto* widget = child->GetComponent<UIComponentBase>())
        widget->templatePath = std::string(path);
    return child;
}

engine::SceneObject* UIComponentBase::AddChildToObj(engine::SceneObject* parent,
                                                    std::string_view path) {
    auto tmpl = BuiltInTemplate(path);
    if (!tmpl) return nullptr;
    return engine::Object::Instantiate(*tmpl, parent ? &parent->GetTransform() : nullptr);
}

void UIComponentBase::RemoveFromParent() {
    engine::Object::Destroy(&Owner());
}

void UIComponentBase::SetVisible(bool value) {
    // Stored apart from the object's active state, which code can also switch without coming
    // through here.
    _visible = value;
    Owner().SetActive(value);
}

}  // namespace shell
