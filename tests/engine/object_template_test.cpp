// Object templates and Instantiate: copies are deep, references inside the copied tree point
// into the copy, references outside keep their target, and a bad template builds nothing.

#include "engine/object_template.h"

#include <gtest/gtest.h>

#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/object_lifecycle.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"

namespace {

using engine::Handle;
using engine::Object;
using engine::ObjectTemplate;
using engine::Runtime;
using engine::SceneObject;
using engine::Vector3;
using enginetest::FixedClock;

// Counts Linker::Awake calls across the whole process, so it has to be zeroed before a phase is
// measured. The fixture does that before each test, and a test that builds in two phases does it
// again in between.
int g_awakes = 0;

// Has one field for each kind of value a copy must handle: plain data, a handle to an object, to a
// component of a known type, to a transform, to a component of unstated type, and a list of
// handles.
class Linker : public engine::Behaviour {
  public:
    std::string label;
    int value = 0;
    Handle<SceneObject> target;
    Handle<Linker> peer;
    std::vector<Handle<SceneObject>> list;
    Handle<engine::Transform> anchor;
    Handle<engine::Component> any;
    // Not in the field table: a copy starts with the default.
    int scratch = 0;
    void Awake() override { ++g_awakes; }
};

// Runs during static initialisation, before a test body can parse or build anything, so the type
// name "Linker" in the JSON is known by then. The strings are the keys templates use, and they
// come back in error paths such as "fields.peer". A member left out of this table is not copied.
const bool kRegistered = [] {
    engine::ComponentRegistry::Instance()
        .Register<Linker>("Linker")
        .Field("label", &Linker::label)
        .Field("value", &Linker::value)
        .Field("target", &Linker::target)
        .Field("peer", &Linker::peer)
        .Field("list", &Linker::list)
        .Field("anchor", &Linker::anchor)
        .Field("any", &Linker::any);
    return true;
}();

// Made only in code (no default constructor), so Instantiate cannot copy it.
class Pinned : public engine::Component {
  public:
    explicit Pinned(int n) : n(n) {}
    int n;
};

// References come in two forms: a path of names from the root ("Panel/Body/Title") and "#" with a
// component's id ("#title"). The inner peer gives a path to an object although the field holds a
// Linker, so it has to resolve to the Linker on that object. One instance holds two Linkers, the
// number behind the g_awakes checks below.
const char* kPanel = R"({
  "name": "Panel",
  "components": [{"type": "Linker", "fields": {"label": "panel", "target": {"$ref": "Panel/Body/Title"},
                                                "peer": {"$ref": "#title"}}}],
  "children": [{"name": "Body", "children": [
      {"name": "Title", "components": [{"type": "Linker", "id": "title",
                                        "fields": {"label": "title", "peer": {"$ref": "Panel"}}}]}]}]
})";

struct Templates : ::testing::Test {
    // Declared before rt, so it is built first and destroyed last, and covers the runtime's whole
    // life including its teardown.
    enginetest::LogCapture log;
    Runtime rt{FixedClock()};
    void SetUp() override { g_awakes = 0; }
};

TEST_F(Templates, EachInstanceGetsItsOwnInternalReferences) {
    auto parsed = ObjectTemplate::Parse(kPanel, "resources/prefabs/Panel.json");
    ASSERT_TRUE(parsed.IsOk()) << parsed.Error();
    // The first star opens the result, the second follows the pointer inside it. tmpl is just a
    // reference, so parsed has to outlive it.
    const ObjectTemplate& tmpl = **parsed;
    EXPECT_EQ(tmpl.Name(), "Panel");

    SceneObject* a = Object::Instantiate(tmpl);
    SceneObject* b = Object::Instantiate(tmpl);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "Panel(Clone)");
    // Two instances with two Linkers each make 4. No frame has been stepped, so Awake has run
    // inside Instantiate.
    EXPECT_EQ(g_awakes, 4);
    for (SceneObject* inst : {a, b}) {
        auto* root = inst->GetComponent<Linker>();
        auto* title = inst->GetTransform().Find("Body/Title")->Owner().GetComponent<Linker>();
        ASSERT_TRUE(root && title);
        // target is a handle to an object and peer a handle to a component, so one is compared
        // with the title's owner and the other with its Linker.
        EXPECT_EQ(root->target.Get(), &title->Owner());
        EXPECT_EQ(root->peer.Get(), title);
        EXPECT_EQ(title->peer.Get(), root);
        EXPECT_EQ(title->label, "title");
    }
    // Both copies come from one parsed template. Equal handles here would mean that references
    // were resolved once and shared between instances.
    EXPECT_NE(a->GetComponent<Linker>()->peer.Get(), b->GetComponent<Linker>()->peer.Get());
    EXPECT_EQ(a->GetScene(), &rt.Scenes().ActiveScene());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(Templates, InstantiateUnderAParent) {
    auto tmpl = ObjectTemplate::Parse(kPanel, "Panel.json");
    auto* parent = SceneObject::Create("Parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    SceneObject* inst = Object::Instantiate(**tmpl, &parent->GetTransform());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->Parent(), parent);
    EXPECT_EQ(parent->GetTransform().ChildCount(), 1u);
    // The template gives no position, so the instance sits at local zero and its world position is
    // the parent's, (10, 0, 0).
    EXPECT_EQ(inst->GetTransform().Position(), Vector3(10, 0, 0));
    // Under an inactive parent the instance is built but sleeps.
    parent->SetActive(false);
    // The first instance has already added its two calls, so the count starts afresh for the
    // sleeping one.
    g_awakes = 0;
    SceneObject* sleeping = Object::Instantiate(**tmpl, &parent->GetTransform());
    ASSERT_NE(sleeping, nullptr);
    EXPECT_FALSE(sleeping->ActiveInHierarchy());
    EXPECT_EQ(g_awakes, 0);
    parent->SetActive(true);
    // Just the two Linkers of the sleeping copy wake. The first instance hangs under the same
    // parent and is reactivated with it, but it woke before; a second Awake there would make this
    // 4.
    EXPECT_EQ(g_awakes, 2);
}

TEST_F(Templates, ABadTemplateNamesItsSourceAndBuildsNothing) {
    auto notJson = ObjectTemplate::Parse("{", "resources/prefabs/Broken.json");
    ASSERT_FALSE(notJson.IsOk());
    // rfind with position 0 tests for a prefix. What follows the colon is the parser's own
    // wording, which the test leaves open.
    EXPECT_EQ(notJson.Error().rfind("Malformed object template resources/prefabs/Broken.json: ", 0),
              0u);
    // Valid JSON, but an array where an object is needed, so Parse itself refuses it.
    auto notObject = ObjectTemplate::Parse("[1]", "resources/prefabs/List.json");
    ASSERT_FALSE(notObject.IsOk());
    EXPECT_NE(notObject.Error().find("List.json"), std::string::npos);

    // The faulty reference sits in a child, while the root with its own Linker is fine. The build
    // therefore has something good to throw away, which is what the checks below look for.
    auto bad = ObjectTemplate::Parse(R"({"name": "Bad", "components": [{"type": "Linker"}],
        "children": [{"name": "Kid", "components": [{"type": "Linker", "fields": {"peer": {"$ref": "#none"}}}]}]})",
                                     "resources/prefabs/Bad.json");
    ASSERT_TRUE(bad.IsOk()) << "tree faults show when it is built";
    // Taken after parsing, so the comparison covers Instantiate alone.
    const std::size_t before = rt.Lifecycle().ObjectCount();
    EXPECT_EQ(Object::Instantiate(**bad), nullptr);
    EXPECT_EQ(rt.Lifecycle().ObjectCount(), before);
    // The root's Linker is valid and still did not wake: no Awake may run before the references of
    // the whole tree are resolved.
    EXPECT_EQ(g_awakes, 0);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // The path leads from the root, object[0], to its first child and that child's first
    // component, then names the type and the field, so a template's author can find the spot
    // without a debugger.
    EXPECT_EQ(
        errors[0],
        "Malformed object template resources/prefabs/Bad.json: object[0].children[0].components[0] "
        "(Linker).fields.peer: reference \"#none\" names nothing in this tree");
}

using Instantiate = Templates;

TEST_F(Instantiate, ALiveObjectIsCopiedDeeplyWithReferencesRemapped) {
    auto* outside = SceneObject::Create("Outside");
    // Made with a rect transform so that the test can tell whether the copy gets the same kind of
    // transform and not a plain one.
    auto* orig = SceneObject::Create("Orig", engine::TransformKind::Rect);
    auto* kid = SceneObject::Create("Kid");
    kid->GetTransform().SetParent(&orig->GetTransform(), false);
    kid->GetTransform().SetLocalPosition({1, 2, 3});
    kid->SetLayer(7);
    auto* hidden = SceneObject::Create("Hidden");
    hidden->GetTransform().SetParent(&orig->GetTransform(), false);
    // An inactive object is still part of the tree: it must be copied, stay inactive, and have
    // references to it remapped.
    hidden->SetActive(false);
    static_cast<engine::RectTransform&>(orig->GetTransform()).SetSizeDelta({300, 200});

    auto* lo = orig->AddComponent<Linker>();
    auto* lk = kid->AddComponent<Linker>();
    lo->label = "root";
    lo->value = 42;
    lo->scratch = 9;
    lo->target = kid;
    lo->peer = lk;
    // One list mixes an outside and an inside target, so each element has to be remapped on its
    // own.
    lo->list = {Handle<SceneObject>(outside), Handle<SceneObject>(hidden)};
    lk->peer = lo;
    lk->target = outside;
    lk->SetEnabled(false);

    SceneObject* copy = Object::Instantiate(*orig);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Orig(Clone)");
    auto* co = copy->GetComponent<Linker>();
    // Children are found under their old names; the "(Clone)" suffix goes on the root alone.
    SceneObject* ckid = &copy->GetTransform().Find("Kid")->Owner();
    SceneObject* chidden = &copy->GetTransform().Find("Hidden")->Owner();
    auto* ck = ckid->GetComponent<Linker>();
    ASSERT_TRUE(co && ck);
    EXPECT_NE(ckid, kid);
    EXPECT_EQ(co->label, "root");
    EXPECT_EQ(co->value, 42);
    EXPECT_EQ(co->scratch, 0) << "only table fields are copied";
    EXPECT_EQ(co->target.Get(), ckid);
    EXPECT_EQ(co->peer.Get(), ck);
    EXPECT_EQ(ck->peer.Get(), co);
    ASSERT_EQ(co->list.size(), 2u);
    EXPECT_EQ(co->list[0].Get(), outside) << "outside references keep their target";
    EXPECT_EQ(co->list[1].Get(), chidden);
    EXPECT_EQ(ck->target.Get(), outside);
    EXPECT_FALSE(ck->Enabled());
    EXPECT_FALSE(chidden->ActiveSelf());
    EXPECT_EQ(ckid->Layer(), 7);
    EXPECT_EQ(ckid->GetTransform().LocalPosition(), Vector3(1, 2, 3));
    auto* crt = dynamic_cast<engine::RectTransform*>(&copy->GetTransform());
    ASSERT_NE(crt, nullptr);
    EXPECT_EQ(crt->SizeDelta(), engine::Vector2(300, 200));

    // Independent afterwards.
    lo->value = 1;
    // co->target was copied from a handle to this kid. It stays valid afterwards only because it
    // points to the copied kid.
    Object::DestroyImmediate(kid);
    EXPECT_EQ(co->value, 42);
    EXPECT_TRUE(co->target);
    EXPECT_TRUE(log.Errors().empty());
}

// A reference to a transform in the hierarchy, or to a component the copy leaves out, once
// made the copy fail ("reference "#c1" names nothing in this tree").
TEST_F(Instantiate, ReferencesToATransformOrAnUncopiedComponentCopy) {
    auto* orig = SceneObject::Create("Orig");
    auto* kid = SceneObject::Create("Kid");
    kid->GetTransform().SetParent(&orig->GetTransform(), false);
    // Exists on the original but cannot be made for the copy, so a handle to it has no counterpart
    // to be remapped to.
    auto* pinned = orig->AddComponent<Pinned>(5);
    auto* l = orig->AddComponent<Linker>();
    l->anchor = &kid->GetTransform();
    l->any = pinned;
    // Covers a component that refers to the transform of its own object, next to the one above
    // that refers to a child's.
    auto* self = kid->AddComponent<Linker>();
    self->anchor = &kid->GetTransform();

    SceneObject* copy = Object::Instantiate(*orig);
    ASSERT_NE(copy, nullptr) << testing::PrintToString(log.Errors());
    SceneObject* ckid = &copy->GetTransform().Find("Kid")->Owner();
    EXPECT_EQ(copy->GetComponent<Linker>()->anchor.Get(), &ckid->GetTransform());
    EXPECT_EQ(ckid->GetComponent<Linker>()->anchor.Get(), &ckid->GetTransform());
    EXPECT_EQ(copy->GetComponent<Linker>()->any.Get(), pinned) << "left out: keeps its target";
}

TEST_F(Instantiate, AReferenceToADestroyedObjectCopiesAsNull) {
    auto* orig = SceneObject::Create("Orig");
    auto* gone = SceneObject::Create("Gone");
    auto* l = orig->AddComponent<Linker>();
    l->target = gone;
    // Destroyed at once and not at the end of a frame, so the handle is already dead when the copy
    // is made.
    Object::DestroyImmediate(gone);
    SceneObject* copy = Object::Instantiate(*orig);
    // A dead handle is no error, unlike the template's "#none": the copy succeeds and the field is
    // empty.
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetComponent<Linker>()->target);
}

TEST_F(Instantiate, WorldPlacementOptions) {
    auto* parent = SceneObject::Create("Parent");
    parent->GetTransform().SetPosition({5, 0, 0});
    auto* orig = SceneObject::Create("Orig");
    orig->GetTransform().SetPosition({1, 1, 1});

    SceneObject* local = Object::Instantiate(*orig, &parent->GetTransform(), false);
    // With false the local position (1, 1, 1) is kept and the parent's (5, 0, 0) comes on top,
    // giving (6, 1, 1).
    EXPECT_EQ(local->GetTransform().Position(), Vector3(6, 1, 1));
    // With true the world position is kept, so the copy's local position has to become (-4, 1, 1)
    // to make up for the parent.
    SceneObject* world = Object::Instantiate(*orig, &parent->GetTransform(), true);
    EXPECT_EQ(world->GetTransform().Position(), Vector3(1, 1, 1));
    // This overload takes a world pose, which replaces the original's position and is not added to
    // it.
    SceneObject* placed =
        Object::Instantiate(*orig, Vector3(0, 9, 0), engine::Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(placed->GetTransform().Position(), Vector3(0, 9, 0));
    EXPECT_NEAR(placed->GetTransform().EulerAngles().y, 90, 1e-3);
}

TEST_F(Instantiate, ADestroyedOriginalOrParentIsRefused) {
    auto* orig = SceneObject::Create("Orig");
    auto* parent = SceneObject::Create("Parent");
    // Destroy, unlike DestroyImmediate, leaves the object reachable for now, so its transform can
    // still be passed on the next line. Instantiate must already treat it as gone.
    Object::Destroy(parent);
    EXPECT_EQ(Object::Instantiate(*orig, &parent->GetTransform()), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
