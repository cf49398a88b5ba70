/*
 * Exposes child creation, removal and visibility to the scripts. AddChild is registered twice
 * under one name, for a path and for an object, and the object form decides by dynamic type what
 * it was given. Start leads to the LayoutChildrenStart hook, so a script calling it repeats that
 * layout step.
 */
#include "ui/widgets/ui_component_base_lua.h"

#include "bridge/bridge.h"
#include "engine/assets/template_asset.h"
#include "engine/scene_object.h"
#include "ui/widgets/ui_component_base.h"

namespace shell {

void BindUIComponentBaseMembers(bridge::Class<UIComponentBase>& cls) {
    cls.Method("AddChild",
               [](UIComponentBase& c, std::string_view path) { return c.AddChild(path); })
        // A template loaded from a bundle, or a live object copied like one.
        .Method("AddChild",
                [](UIComponentBase& c, engine::Object& tmpl) -> engine::SceneObject* {
                    // An asset only wraps its template, so the template is taken out of it; a
                    // scene object is itself the original to copy.
                    if (auto* asset = dynamic_cast<engine::TemplateAsset*>(&tmpl))
                        return c.AddChild(asset->Template());
                    if (auto* go = dynamic_cast<engine::SceneObject*>(&tmpl))
                        return c.AddChild(*go);
                    // An exception rather than null, since null is what AddChild returns when no
                    // child could be created.
                    throw std::invalid_argument("AddChild: '" + tmpl.Name() +
                                                "' is neither an object template nor a GameObject");
                })
        .Static("AddChildToObj",
                [](engine::SceneObject* parent, std::string_view path) {
                    return UIComponentBase::AddChildToObj(parent, path);
                })
        // The instance form scripts write as self:AddChildToObj(parent, path).
        .Method("AddChildToObj",
                [](UIComponentBase&, engine::SceneObject* parent, std::string_view path) {
                    return UIComponentBase::AddChildToObj(parent, path);
                })
        .Method("RemoveFromParent", &UIComponentBase::RemoveFromParent)
        .Property(
            "visible", [](const UIComponentBase& c) { return c.visible(); },
            [](UIComponentBase& c, bool v) { c.SetVisible(v); })
        .Method("Start", [](UIComponentBase& c) { c.LayoutChildrenStart(); });
}

}  // namespace shell

// Instantiates the pointer conversion here, where the class is complete.
template struct bridge::ErasedConvert<shell::UIComponentBase*>;
