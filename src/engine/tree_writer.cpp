/*
 * Copies a live hierarchy into JSON in two passes: the first gives an id to each node that will be
 * written, the second writes the nodes depth first. Field getters are handed the writer itself, so
 * an object reference can come back into Write(const Object*), which answers from the ids of the
 * first pass or appends to the external list. Both tables are reset when a new root is written, so
 * External() belongs to the latest call.
 */
#include "engine/tree_writer.h"

#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

base::Json TreeWriter::Write(const SceneObject& root) {
    ids_.clear();
    external_.clear();
    // All ids must exist before the first node is written: a field may point at an object further
    // down the tree, which would otherwise be taken for an external one.
    AssignIds(root);
    return base::Json::array({WriteObject(root)});
}

namespace {
// Whether WriteObject writes the component as a node of its own (the transform is written as
// the object's "transform").
bool WrittenAsNode(const Component& c, const SceneObject& o) {
    if (!c.IsAlive() || &c == &o.GetTransform()) return false;
    const auto* cls = ComponentRegistry::Instance().ClassOf(c);
    return cls && cls->CanCreate();
}
}  // namespace

void TreeWriter::AssignIds(const SceneObject& o) {
    // The number is the table's size before the insertion, and the table only grows, so no number
    // repeats. The root is "o0"; its transform's entry brings the size to 2, so its first written
    // component is "c2".
    ids_[&o] = "o" + std::to_string(ids_.size());
    // Only nodes the copy has can be referred to by id: a reference to the transform names the
    // object (whose transform the field then takes), and one to a component that is not copied
    // keeps its original target.
    ids_[&o.GetTransform()] = ids_[&o];
    for (auto& c : o.Components())
        if (WrittenAsNode(*c, o)) ids_[c.get()] = "c" + std::to_string(ids_.size());
    // WriteObject skips dead children by the same test; the two must agree, or a node would be
    // written with an empty id.
    for (Transform* t : o.GetTransform().Children())
        if (t->IsAlive()) AssignIds(t->Owner());
}

base::Json TreeWriter::Write(const Object* target) {
    if (!target || !target->IsAlive()) return nullptr;
    if (auto it = ids_.find(target); it != ids_.end())
        return base::Json{{"$ref", "#" + it->second}};
    // Each outside reference gets an entry of its own, even to a target already listed, and "$ext"
    // is the index of that entry.
    external_.emplace_back(const_cast<Object*>(target));
    return base::Json{{"$ext", external_.size() - 1}};
}

base::Json TreeWriter::WriteObject(const SceneObject& o) {
    base::Json node = base::Json::object();
    node["name"] = o.Name();
    node["id"] = ids_[&o];
    node["active"] = o.ActiveSelf();
    node["layer"] = o.Layer();
    node["tag"] = o.Tag();
    const Transform& t = o.GetTransform();
    Quaternion q = t.LocalRotation();
    Vector3 p = t.LocalPosition(), s = t.LocalScale();
    node["transform"] = {{"position", {p.x, p.y, p.z}},
                         {"rotation", {q.x, q.y, q.z, q.w}},
                         {"scale", {s.x, s.y, s.z}}};
    if (auto* rt = dynamic_cast<const RectTransform*>(&t)) {
        auto v2 = [](Vector2 v) { return base::Json::array({v.x, v.y}); };
        node["rect"] = {{"anchorMin", v2(rt->AnchorMin())},
                        {"anchorMax", v2(rt->AnchorMax())},
                        {"pivot", v2(rt->Pivot())},
                        {"anchoredPosition", v2(rt->AnchoredPosition())},
                        {"sizeDelta", v2(rt->SizeDelta())}};
    }
    base::Json comps = base::Json::array();
    for (auto& c : o.Components()) {
        if (!c->IsAlive() || c.get() == &t) continue;
        const auto* cls = ComponentRegistry::Instance().ClassOf(*c);
        // Past this check cls is not null, since WrittenAsNode demands a class that can be
        // created.
        if (!WrittenAsNode(*c, o)) {
            Log::Warning("Instantiate: component " + std::string(c->TypeName()) + " of '" +
                         o.Name() +
                         "' can't be copied (no registered default-constructible class)");
            continue;
        }
        base::Json cn = base::Json::object();
        cn["type"] = cls->Name();
        cn["id"] = ids_[c.get()];
        if (auto* b = dynamic_cast<const Behaviour*>(c.get())) cn["enabled"] = b->Enabled();
        base::Json fields = base::Json::object();
        // A field without a getter is left out of the node.
        for (const auto* f : cls->AllFields())
            if (f->get) fields[f->name] = f->get(*c, *this);
        if (!fields.empty()) cn["fields"] = std::move(fields);
        comps.push_back(std::move(cn));
    }
    if (!comps.empty()) node["components"] = std::move(comps);
    base::Json kids = base::Json::array();
    for (Transform* ch : t.Children())
        if (ch->IsAlive()) kids.push_back(WriteObject(ch->Owner()));
    if (!kids.empty()) node["children"] = std::move(kids);
    return node;
}

}  // namespace engine
