/*
 * Builds staged objects from a JSON tree in two passes. The first goes depth first through the
 * nodes, creating objects and components, recording ids and queueing component fields; the second
 * sets those fields, once ids_ and roots_ are complete and references can be resolved. Faults are
 * thrown with the path of the JSON node, and Build turns them into error_ and discards what was
 * made. objects_ owns the objects meanwhile, while roots_, ids_ and fields_ hold plain pointers.
 */
#include "engine/tree_builder.h"

#include <cstdint>
#include <stdexcept>

#include "engine/behaviour.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/field_codec.h"
#include "engine/object_lifecycle.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

namespace {
// Carries a fault out of the recursive build to Build, which turns it into the error text.
struct BuildFault {
    std::string text;
};

std::string Quote(const std::string& s) {
    return base::JsonQuote(s);
}

// Returns a pointer into node, or nullptr when the key is absent. A key with a JSON null counts as
// present, so "name": null is a type fault and doesn't give the default name.
const base::Json* Member(const base::Json& node, const char* key) {
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}
}  // namespace

TreeBuilder::TreeBuilder(ObjectLifecycle& lifecycle, const std::vector<Handle<Object>>* externals)
    : lifecycle_(lifecycle), externals_(externals) {}

TreeBuilder::~TreeBuilder() {
    // A result nobody took (a failed build) never came to life.
    if (!objects_.empty()) lifecycle_.Discard(std::move(objects_));
}

// Never returns, so callers use a value right after its check without an else branch. The path
// goes in front: "scene[0].name: expected a string".
void TreeBuilder::Fail(const std::string& where, const std::string& fault) {
    throw BuildFault{where.empty() ? fault : where + ": " + fault};
}

bool TreeBuilder::Build(const base::Json& nodes, const std::string& where) {
    try {
        if (!nodes.is_array()) Fail(where, "expected an array of objects");
        // The index goes into the path, so with where "scene" the second root is reported as
        // "scene[1]".
        for (std::size_t i = 0; i < nodes.size(); ++i)
            roots_.push_back(BuildObject(nodes[i], where + "[" + std::to_string(i) + "]", nullptr));
        // Fields last, so references may point anywhere in the tree, also forward.
        for (auto& f : fields_) {
            const auto* cls = ComponentRegistry::Instance().ClassOf(*f.component);
            // BuildComponent looked up the same field in the same class before queueing it, so
            // info isn't null for a queued field.
            const auto* info = cls ? cls->FindField(f.field) : nullptr;
            try {
                // The builder is passed along so that a reference field can call Resolve.
                info->set(*f.component, *f.value, *this);
            } catch (const FieldError& e) {
                Fail(f.where + ".fields." + f.field, e.what());
            } catch (const BuildFault&) {
                // This fault already names its path; it passes unchanged to the outer handler.
                throw;
            } catch (const std::exception& e) {
                Fail(f.where + ".fields." + f.field, e.what());
            }
        }
    } catch (const BuildFault& fault) {
        error_ = fault.text;
        lifecycle_.Discard(std::move(objects_));
        // A moved-from vector isn't sure to be empty, and the destructor discards whatever
        // objects_ still holds. roots_ must go too, as its pointers refer to discarded objects.
        objects_.clear();
        roots_.clear();
        return false;
    }
    return true;
}

void TreeBuilder::AddId(const base::Json& node, Object* target, const std::string& where) {
    const base::Json* id = Member(node, "id");
    if (!id) return;
    // An empty id is refused because a reference of just "#" would name it.
    if (!id->is_string() || id->get_ref<const std::string&>().empty())
        Fail(where + ".id", "expected a non-empty string");
    const std::string& s = id->get_ref<const std::string&>();
    // emplace keeps the first entry and reports the clash. Objects and components share this one
    // set of ids, stored without the "#" that references put in front.
    if (!ids_.emplace(s, target).second) Fail(where + ".id", "id " + Quote(s) + " is used twice");
}

SceneObject* TreeBuilder::BuildObject(const base::Json& node, const std::string& where,
                                      SceneObject* parent) {
    if (!node.is_object()) Fail(where, "expected an object node");
    // An unlisted key is a fault, so a misspelt "childern" is reported and not silently skipped.
    static const char* const kKeys[] = {"name",      "id",   "active",     "layer",   "tag",
                                        "transform", "rect", "components", "children"};
    for (auto it = node.begin(); it != node.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known = known || it.key() == k;
        if (!known) Fail(where, "unknown key " + Quote(it.key()));
    }
    std::string name = "GameObject";
    if (const base::Json* n = Member(node, "name")) {
        if (!n->is_string()) Fail(where + ".name", "expected a string");
        name = n->get<std::string>();
    }
    const base::Json* rect = Member(node, "rect");
    // The kind of transform is settled at creation by the mere presence of "rect"; ApplyTransform
    // relies on this for its cast.
    auto owned = lifecycle_.CreateStaged(name, rect ? TransformKind::Rect : TransformKind::Plain);
    SceneObject* o = owned.get();
    // Ownership moves to objects_ before the next check can throw, so a failed build discards this
    // object too.
    objects_.push_back(std::move(owned));
    // Passing false skips the world-value conversion: the values in the data are local to the
    // parent and are applied afterwards.
    if (parent) o->GetTransform().SetParent(&parent->GetTransform(), false);
    AddId(node, o, where);

    if (const base::Json* a = Member(node, "active")) {
        if (!a->is_boolean()) Fail(where + ".active", "expected true or false");
        o->SetActive(a->get<bool>());
    }
    if (const base::Json* l = Member(node, "layer")) {
        // The type test comes first, because get on a non-number would throw an exception that
        // isn't a BuildFault. Comparing as 64-bit catches values that a narrowing to int could
        // wrap into range.
        if (!l->is_number_integer() || l->get<std::int64_t>() < 0 || l->get<std::int64_t>() > 31)
            Fail(where + ".layer", "expected an integer from 0 to 31");
        o->SetLayer(l->get<int>());
    }
    if (const base::Json* t = Member(node, "tag")) {
        if (!t->is_string()) Fail(where + ".tag", "expected a string");
        o->SetTag(t->get<std::string>());
    }
    ApplyTransform(*o, Member(node, "transform"), rect, where);

    if (const base::Json* comps = Member(node, "components")) {
        if (!comps->is_array()) Fail(where + ".components", "expected an array");
        for (std::size_t i = 0; i < comps->size(); ++i)
            BuildComponent(*o, (*comps)[i], where + ".components[" + std::to_string(i) + "]");
    }
    if (const base::Json* kids = Member(node, "children")) {
        if (!kids->is_array()) Fail(where + ".children", "expected an array");
        // The returned pointer isn't needed: objects_ owns the child and the parent's transform
        // links to it. Only top-level objects go into roots_.
        for (std::size_t i = 0; i < kids->size(); ++i)
            BuildObject((*kids)[i], where + ".children[" + std::to_string(i) + "]", o);
    }
    return o;
}

void TreeBuilder::ApplyTransform(SceneObject& o, const base::Json* t, const base::Json* rect,
                                 const std::string& where) {
    Transform& tr = o.GetTransform();
    // tag serves only to name the type to read; its value is unused. A FieldError knows no path,
    // so it is turned into a fault with the path w.
    auto read = [&](const base::Json& v, auto tag, const std::string& w) {
        using T = decltype(tag);
        try {
            return FieldCodec<T>::Read(v, *this);
        } catch (const FieldError& e) {
            Fail(w, e.what());
        }
    };
    if (t) {
        if (!t->is_object()) Fail(where + ".transform", "expected an object");
        for (auto it = t->begin(); it != t->end(); ++it) {
            const std::string& k = it.key();
            std::string w = where + ".transform." + k;
            if (k == "position")
                tr.SetLocalPosition(read(*it, Vector3{}, w));
            else if (k == "rotation")
                tr.SetLocalRotation(read(*it, Quaternion{}, w));
            else if (k == "euler")
                tr.SetLocalEulerAngles(read(*it, Vector3{}, w));
            else if (k == "scale")
                tr.SetLocalScale(read(*it, Vector3{}, w));
            else
                Fail(where + ".transform", "unknown key " + Quote(k));
        }
        // Both keys write the same local rotation, so the result would depend on the order of the
        // keys. Checking after the loop is early enough, since a fault discards the whole tree.
        if (t->contains("rotation") && t->contains("euler"))
            Fail(where + ".transform", "give either rotation or euler");
    }
    if (rect) {
        if (!rect->is_object()) Fail(where + ".rect", "expected an object");
        // Valid because BuildObject asked for TransformKind::Rect when this node was present.
        auto& rt = static_cast<RectTransform&>(tr);
        for (auto it = rect->begin(); it != rect->end(); ++it) {
            const std::string& k = it.key();
            std::string w = where + ".rect." + k;
            if (k == "anchorMin")
                rt.SetAnchorMin(read(*it, Vector2{}, w));
            else if (k == "anchorMax")
                rt.SetAnchorMax(read(*it, Vector2{}, w));
            else if (k == "pivot")
                rt.SetPivot(read(*it, Vector2{}, w));
            else if (k == "anchoredPosition")
                rt.SetAnchoredPosition(read(*it, Vector2{}, w));
            else if (k == "sizeDelta")
                rt.SetSizeDelta(read(*it, Vector2{}, w));
            else
                Fail(where + ".rect", "unknown key " + Quote(k));
        }
    }
}

void TreeBuilder::BuildComponent(SceneObject& o, const base::Json& node, const std::string& where) {
    if (!node.is_object()) Fail(where, "expected a component node");
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& k = it.key();
        if (k != "type" && k != "id" && k != "enabled" && k != "fields")
            Fail(where, "unknown key " + Quote(k));
    }
    const base::Json* type = Member(node, "type");
    if (!type || !type->is_string()) Fail(where, "missing \"type\"");
    const std::string& typeName = type->get_ref<const std::string&>();
    const auto* cls = ComponentRegistry::Instance().Find(typeName);
    if (!cls) Fail(where, "unknown component type " + Quote(typeName));
    if (!cls->CanCreate())
        Fail(where, "component type " + Quote(typeName) + " can't be created from data");
    auto c = cls->Create();
    // The object already has its transform from CreateStaged. The dynamic_cast catches subclasses
    // such as RectTransform as well.
    if (dynamic_cast<Transform*>(c.get()))
        Fail(where, "the transform is given by the object's \"transform\"");
    // Kept because c is moved away on attaching, while the id and the queued fields still need the
    // component.
    Component* raw = c.get();
    std::string w = where + " (" + typeName + ")";
    if (const base::Json* en = Member(node, "enabled")) {
        if (!en->is_boolean()) Fail(w + ".enabled", "expected true or false");
        if (!dynamic_cast<Behaviour*>(c.get()))
            Fail(w + ".enabled", "only behaviours can be disabled");
        // Set before attaching, so the component is attached with its final state.
        c->enabled_ = en->get<bool>();
    }
    lifecycle_.AttachComponent(o, std::move(c));
    AddId(node, raw, where);
    if (const base::Json* fields = Member(node, "fields")) {
        if (!fields->is_object()) Fail(w + ".fields", "expected an object");
        // The registered class of the made component may be a subclass with more fields.
        const auto* actual = ComponentRegistry::Instance().ClassOf(*raw);
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            // Checking the name now is what lets Build use the field's info without a null test.
            if (!actual || !actual->FindField(it.key()))
                Fail(w + ".fields", "unknown field " + Quote(it.key()));
            // Stores a pointer to the JSON value, not a copy, so the document must stay alive and
            // unchanged until the second pass has run.
            fields_.push_back({raw, &*it, w, it.key()});
        }
    }
}

// Returns what a reference names: nullptr for null, an entry of externals_ for "$ext", or
// something in this tree for "$ref". The latter is "#id" or a path of names, with an optional
// ":Type" that picks a component, so "#door:Light" gives the Light on the object with id door.
// Faults are thrown as FieldError, and the caller adds the path of the field.
Object* TreeBuilder::Resolve(const base::Json& value) {
    if (value.is_null()) return nullptr;
    if (!value.is_object() || value.size() != 1)
        throw FieldError("expected a reference {\"$ref\": \"...\"} or null");
    if (auto ext = value.find("$ext"); ext != value.end()) {
        // The unsigned test rejects negative and fractional numbers before get converts the value
        // to an index.
        if (!externals_ || !ext->is_number_unsigned() ||
            ext->get<std::size_t>() >= externals_->size())
            throw FieldError("\"$ext\" references are only valid in copies of live objects");
        Object* target = (*externals_)[ext->get<std::size_t>()].Get();
        // The original's target died since: the copy holds no reference, like the original.
        return target;
    }
    auto ref = value.find("$ref");
    if (ref == value.end() || !ref->is_string())
        throw FieldError("expected a reference {\"$ref\": \"...\"} or null");
    const std::string& s = ref->get_ref<const std::string&>();
    std::string target = s, type;
    // Splits at the last colon, so "a:b:Light" gives target "a:b" and type "Light". A name holding
    // a colon therefore needs a type or a closing colon after it: "a:b:" has an empty type and
    // gives the object a:b itself.
    if (auto colon = s.rfind(':'); colon != std::string::npos) {
        target = s.substr(0, colon);
        type = s.substr(colon + 1);
    }
    Object* found = nullptr;
    if (!target.empty() && target[0] == '#') {
        auto it = ids_.find(target.substr(1));
        if (it != ids_.end()) found = it->second;
    } else {
        found = ResolvePath(target);
    }
    if (!found) throw FieldError("reference " + Quote(s) + " names nothing in this tree");
    if (!type.empty()) {
        const auto* cls = ComponentRegistry::Instance().Find(type);
        if (!cls)
            throw FieldError("reference " + Quote(s) + ": unknown component type " + Quote(type));
        SceneObject* o = dynamic_cast<SceneObject*>(found);
        // An id may belong to a component; the type is then looked up on that component's object.
        // The cast holds because ids_ and ResolvePath yield only scene objects and components.
        if (!o) o = &static_cast<Component*>(found)->Owner();
        Component* c = nullptr;
        for (auto& comp : o->Components())
            if (cls->IsInstance(*comp)) {
                // The first match in component order wins.
                c = comp.get();
                break;
            }
        if (!c)
            throw FieldError("reference " + Quote(s) + ": no " + Quote(type) + " on that object");
        found = c;
    }
    return found;
}

// Matches the first name against the roots and leaves the rest to Transform::Find: "Door/Hinge"
// looks for "Hinge" below each root named "Door". Roots may share a name, so a root without the
// rest of the path doesn't end the search.
Object* TreeBuilder::ResolvePath(const std::string& path) {
    std::string_view p = path;
    std::size_t slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->Name() != head) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->GetTransform().Find(p.substr(slash + 1))) return &t->Owner();
    }
    return nullptr;
}

}  // namespace engine
