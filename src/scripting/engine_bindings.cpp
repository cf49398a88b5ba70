/*
 * Publishes the engine's math value types and scene object classes to Lua as tables of
 * constructors, fields, properties and methods. RegisterEngineObjectsLua is the entry point: it
 * runs the math group, then the object group, both writing into the Lua state passed in. Bindings
 * are pointers to engine functions and members, or small lambdas that fill in omitted arguments,
 * choose an overload or turn a reference into a pointer before calling the engine. Nothing is
 * stored here between calls. Object classes are registered base first, from Object down to
 * RectTransform. The explicit instantiations at the end serve files that pass engine objects to
 * scripts without seeing Lua.
 */
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "engine/assets/template_asset.h"
#include "engine/async_operation.h"
#include "engine/behaviour.h"
#include "engine/quaternion.h"
#include "engine/rect.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "scripting/engine_bindings.h"

namespace shell {

using engine::Behaviour;
using engine::Component;
using engine::Object;
using engine::Quaternion;
using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

// Arithmetic and comparison are bound as named methods, so a script writes a:Add(b) or
// a:Equals(b), with a lambda standing in for the C++ operator. The lambdas behind zero, one, up
// and the other static properties return by value, so what they hand over is a fresh vector and
// not a shared constant that a script could change for others.
void RegisterMath(bridge::LuaState& lua) {
    bridge::Class<Vector3>(lua, "Vector3")
        .Static("new",
                [](std::optional<float> x, std::optional<float> y, std::optional<float> z) {
                    // Omitted components count as 0, so Vector3.new(1, 2) gives (1, 2, 0) and
                    // Vector3.new() gives (0, 0, 0).
                    return Vector3{x.value_or(0), y.value_or(0), z.value_or(0)};
                })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("sqrMagnitude", &Vector3::SqrMagnitude)
        .Property("normalized", &Vector3::Normalized)
        .Method("Add", [](const Vector3& a, const Vector3& b) { return a + b; })
        .Method("Sub", [](const Vector3& a, const Vector3& b) { return a - b; })
        .Method("Mul", [](const Vector3& a, float s) { return a * s; })
        .Method("Equals", [](const Vector3& a, const Vector3& b) { return a == b; })
        .Static("Distance",
                [](const Vector3& a, const Vector3& b) { return Vector3::Distance(a, b); })
        .Static("Lerp",
                [](const Vector3& a, const Vector3& b, float t) { return Vector3::Lerp(a, b, t); })
        .Static("Dot", [](const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b); })
        .Static("Cross", [](const Vector3& a, const Vector3& b) { return Vector3::Cross(a, b); })
        .Static("Scale", [](const Vector3& a, const Vector3& b) { return Vector3::Scale(a, b); })
        .StaticProperty("zero", [] { return Vector3::Zero(); })
        .StaticProperty("one", [] { return Vector3::One(); })
        .StaticProperty("up", [] { return Vector3::Up(); })
        .StaticProperty("right", [] { return Vector3::Right(); })
        .StaticProperty("forward", [] { return Vector3::Forward(); });

    // Binds a smaller set than Vector3: there is no Mul, Distance, Lerp or Dot here, so scripts
    // work those out from x and y.
    bridge::Class<Vector2>(lua, "Vector2")
        .Static("new",
                [](std::optional<float> x, std::optional<float> y) {
                    // Same rule as Vector3.new: Vector2.new(3) gives (3, 0).
                    return Vector2{x.value_or(0), y.value_or(0)};
                })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Method("Add", [](const Vector2& a, const Vector2& b) { return a + b; })
        .Method("Sub", [](const Vector2& a, const Vector2& b) { return a - b; })
        .Method("Equals", [](const Vector2& a, const Vector2& b) { return a == b; })
        .StaticProperty("zero", [] { return Vector2::Zero(); })
        .StaticProperty("one", [] { return Vector2::One(); });

    // Euler is registered twice, once for three numbers and once for a Vector3, so
    // Quaternion.Euler(0, 90, 0) and Quaternion.Euler(v) each have a matching signature.
    // eulerAngles has a getter only; to set a rotation by angles, a script builds a new value with
    // Euler.
    bridge::Class<Quaternion>(lua, "Quaternion")
        .Static("new",
                [](float x, float y, float z, float w) {
                    // Unlike the vector constructors, all four components are required, and they
                    // are passed on as given without normalizing. A script that wants "no
                    // rotation" reads identity.
                    return Quaternion{x, y, z, w};
                })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::EulerAngles)
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Static("Euler", [](const Vector3& e) { return Quaternion::Euler(e); })
        .Static(
            "AngleAxis",
            [](float degrees, const Vector3& axis) { return Quaternion::AngleAxis(degrees, axis); })
        .StaticProperty("identity", [] { return Quaternion::Identity(); });

    bridge::Class<Rect>(lua, "Rect")
        .Static("new",
                [](float x, float y, float w, float h) {
                    // The last two numbers are sizes, not the opposite corner: Rect.new(10, 20,
                    // 100, 50) has width 100, so its far edge lies at x = 110.
                    return Rect{x, y, w, h};
                })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
}

// Getter behind Object.name, which has no setter. GameObject binds the same name again with a
// setter, so only there can a script rename an object through these bindings.
std::string NameOf(const Object& o) {
    return o.Name();
}

// Each class names its base with Base, and bases are registered before the classes that build on
// them: Object, then GameObject and Component, then Behaviour and Transform, then RectTransform. A
// new class belongs below its base.
void RegisterObjects(bridge::LuaState& lua) {
    // The instance id leaves as a double, which holds whole numbers exactly up to 2^53. Destroy
    // without a delay passes 0.0. Instantiate has three signatures, which differ in the type of
    // the source and in whether a position and rotation are given.
    bridge::Class<Object>(lua, "Object")
        .Property("name", &NameOf)
        .Method("GetInstanceID",
                [](const Object& o) { return static_cast<double>(o.InstanceId()); })
        .Static(
            "Destroy", [](Object* o, double delay) { Object::Destroy(o, delay); },
            bridge::Defaults(0.0))
        .Static("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
        .Static("DontDestroyOnLoad", [](Object* o) { Object::DontDestroyOnLoad(o); })
        .Static(
            "Instantiate",
            [](const SceneObject& original, Transform* parent, bool worldPositionStays) {
                // Keeps the original's type as a scene object. When left out, parent is null and
                // worldPositionStays is false; Transform.SetParent defaults the same flag to true,
                // so the two must not be assumed to agree.
                return Object::Instantiate(original, parent, worldPositionStays);
            },
            bridge::Defaults(nullptr, false))
        .Static(
            "Instantiate",
            [](const engine::TemplateAsset& original, Transform* parent, bool worldPositionStays) {
                // A template asset is not itself a scene object, so its Template() is what gets
                // copied. After that the call and its defaults match the scene object form.
                return Object::Instantiate(original.Template(), parent, worldPositionStays);
            },
            bridge::Defaults(nullptr, false))
        .Static(
            "Instantiate",
            [](const SceneObject& original, const Vector3& position, const Quaternion& rotation,
               Transform* parent) {
                // Position and rotation are both required here and only the parent may be omitted.
                // This form is bound for scene objects, not for template assets.
                return Object::Instantiate(original, position, rotation, parent);
            },
            bridge::Defaults(nullptr));

    // Scripts see SceneObject under the name GameObject. transform returns the address of the
    // engine's own Transform, so changes made through it reach the object and not a copy.
    // gameObject returns the object itself, which lets script code read x.gameObject whether x is
    // a GameObject or a Component.
    bridge::Class<SceneObject>(lua, "GameObject")
        .Base<Object>()
        .Static("new",
                [](std::optional<std::string> name) {
                    // Used when the name may be missing: GameObject.new() creates an object called
                    // "New Game Object".
                    return SceneObject::Create(name.value_or("New Game Object"));
                })
        // GameObject.new(name, "RectTransform"): a UI object laid out in its parent's rectangle.
        .Static("new",
                [](std::string name, std::string_view transform) {
                    // The comparison is exact and case-sensitive. "RectTransform" selects the Rect
                    // kind; any other text, "rectTransform" included, gives a plain transform. The
                    // name is required in this form because the kind comes second.
                    return SceneObject::Create(std::move(name), transform == "RectTransform"
                                                                    ? engine::TransformKind::Rect
                                                                    : engine::TransformKind::Plain);
                })
        .Static("Find", [](std::string_view name) { return SceneObject::Find(name); })
        .Static("FindWithTag", [](std::string_view tag) { return SceneObject::FindWithTag(tag); })
        .Static("FindGameObjectsWithTag",
                [](std::string_view tag) { return SceneObject::FindGameObjectsWithTag(tag); })
        .Property(
            "name", [](const SceneObject& o) { return o.Name(); },
            [](SceneObject& o, std::string name) { o.SetName(std::move(name)); })
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Method("SetActive", &SceneObject::SetActive)
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property(
            "tag", [](const SceneObject& o) { return o.Tag(); },
            [](SceneObject& o, std::string tag) { o.SetTag(std::move(tag)); })
        .Method("CompareTag", &SceneObject::CompareTag)
        .Property("transform", [](const SceneObject& o) { return &o.GetTransform(); })
        .Property("gameObject", [](SceneObject& o) { return &o; })
        .Method("GetComponent",
                [](const SceneObject& o, std::string_view type) { return o.GetComponent(type); })
        .Method("GetComponents",
                [](const SceneObject& o, std::string_view type) { return o.GetComponents(type); })
        .Method(
            "GetComponentInChildren",
            [](const SceneObject& o, std::string_view type, bool includeInactive) {
                // includeInactive is false when omitted, so a script must pass true to have
                // inactive objects considered. GetComponentInParent follows the same rule.
                return o.GetComponentInChildren(type, includeInactive);
            },
            bridge::Defaults(false))
        .Method(
            "GetComponentInParent",
            [](const SceneObject& o, std::string_view type, bool includeInactive) {
                return o.GetComponentInParent(type, includeInactive);
            },
            bridge::Defaults(false))
        .Method("AddComponent",
                [](SceneObject& o, std::string_view type) { return o.AddComponent(type); })
        .Method(
            "SendMessage",
            [](SceneObject& o, std::string_view method, std::string text) {
                // The message carries a single string; leaving it out sends an empty one. Whatever
                // the engine call returns goes back to the script.
                return o.SendMessage(method, text);
            },
            bridge::Defaults(std::string()));

    // A component answers for the object it sits on: tag, GetComponent, GetComponentInChildren,
    // CompareTag and SendMessage all go through Owner(). Owner() and GetTransform() return
    // references, so their addresses are taken to hand scripts the live objects. tag is read-only
    // here; to change it a script goes through c.gameObject.tag.
    bridge::Class<Component>(lua, "Component")
        .Base<Object>()
        .Property("gameObject", [](const Component& c) { return &c.Owner(); })
        .Property("transform", [](const Component& c) { return &c.GetTransform(); })
        .Property("tag", [](const Component& c) { return c.Owner().Tag(); })
        .Method("GetComponent", [](const Component& c,
                                   std::string_view type) { return c.Owner().GetComponent(type); })
        .Method(
            "GetComponentInChildren",
            [](const Component& c, std::string_view type, bool includeInactive) {
                return c.Owner().GetComponentInChildren(type, includeInactive);
            },
            bridge::Defaults(false))
        .Method("CompareTag",
                [](const Component& c, std::string_view tag) { return c.Owner().CompareTag(tag); })
        .Method(
            "SendMessage",
            [](const Component& c, std::string_view method, std::string text) {
                return c.Owner().SendMessage(method, text);
            },
            bridge::Defaults(std::string()));

    // Only classes below Behaviour get the enabled switch; Transform derives from Component
    // directly and so has none. isActiveAndEnabled is computed by the engine and cannot be
    // assigned.
    bridge::Class<Behaviour>(lua, "Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::Enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::IsActiveAndEnabled);

    // Assigning parent is the same as calling SetParent with true, so t.parent = p and
    // t:SetParent(p) behave alike; only t:SetParent(p, false) asks for the other placement.
    // Translate and Rotate each have two signatures, the engine's own and one taking three
    // separate numbers.
    bridge::Class<Transform>(lua, "Transform")
        .Base<Component>()
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::LossyScale)
        .Property("parent", &Transform::Parent,
                  [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Method(
            "SetParent",
            [](Transform& t, Transform* p, bool worldPositionStays) {
                return t.SetParent(p, worldPositionStays);
            },
            bridge::Defaults(true))
        .Property("root", [](Transform& t) { return &t.Root(); })
        .Property("childCount", &Transform::ChildCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find)
        .Method("IsChildOf", &Transform::IsChildOf)
        .Method("Translate", &Transform::Translate)
        .Method("Translate",
                [](Transform& t, float x, float y, float z) {
                    // Packs the three numbers into one vector, so t:Translate(0, 1, 0) reaches the
                    // same engine function as the vector form. Rotate does likewise.
                    t.Translate({x, y, z});
                })
        .Method("Rotate", &Transform::Rotate)
        .Method("Rotate",
                [](Transform& t, float x, float y, float z) {
                    t.Rotate({x, y, z});
                })
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", [](Transform& t) {
            // Takes the list into a local before the loop, because each SetParent call removes a
            // child from this transform. Walking a live list of A, B, C would go wrong: once A
            // leaves, B moves to the first place and the next step lands on C.
            const auto children = t.Children();
            // A null parent moves the child to the top level, and true keeps it where it stands in
            // the world.
            for (Transform* c : children) c->SetParent(nullptr, true);
        });

    // Adds the layout properties on top of everything Transform binds. rect is a result of the
    // layout and has no setter; scripts change it through the anchors, sizeDelta or
    // SetSizeWithCurrentAnchors.
    bridge::Class<RectTransform>(lua, "RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::AnchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Property("rect", &RectTransform::GetRect)
        .Method("SetSizeWithCurrentAnchors",
                [](RectTransform& r, int axis, float size) {
                    // The axis arrives as an integer and is cast to the engine enum. Scripts take
                    // the number from the Axis table registered just below rather than writing it
                    // out.
                    r.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
                })
        .Enum<RectTransform::Axis>("Axis", {{"Horizontal", RectTransform::Axis::Horizontal},
                                            {"Vertical", RectTransform::Axis::Vertical}});

    // Lets a script follow a running operation by polling isDone and progress. Only
    // allowSceneActivation can be written; the rest reports state.
    bridge::Class<engine::AsyncOperation>(lua, "AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::IsDone)
        .Property("progress", &engine::AsyncOperation::Progress)
        .Property("allowSceneActivation", &engine::AsyncOperation::AllowSceneActivation,
                  &engine::AsyncOperation::SetAllowSceneActivation)
        .Method("KeepWaiting", &engine::AsyncOperation::KeepWaiting);
}

}  // namespace

// Called by RegisterEngineLua ahead of the application bindings. The value types go in before the
// object classes, whose properties and Instantiate signatures use them.
void RegisterEngineObjectsLua(bridge::LuaState& lua) {
    RegisterMath(lua);
    RegisterObjects(lua);
}

}  // namespace shell

// Engine objects the shell hands to scripts from files that do not see Lua: event arguments,
// view fields and callback arguments.
template struct bridge::ErasedConvert<engine::Object*>;
// These are explicit instantiation definitions: the template's members are compiled here, so a
// file that only declares them can still link. A further type handed over from such a file needs
// its own line, and each type may be instantiated this way only once in the program.
template struct bridge::ErasedConvert<engine::SceneObject*>;
template struct bridge::ErasedConvert<engine::Component*>;
template struct bridge::ErasedConvert<base::Handle<engine::Object>>;
template struct bridge::ErasedConvert<std::vector<engine::SceneObject*>>;
