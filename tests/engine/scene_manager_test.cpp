// Scenes: single and additive loads, the asynchronous request, the persistent scene, lookups,
// references inside a scene file, and bad scene files.

#include "engine/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/directory_scene_source.h"
#include "engine/memory_scene_source.h"
#include "engine/object_lifecycle.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

using engine::Handle;
using engine::LoadSceneMode;
using engine::Object;
using engine::Runtime;
using engine::Scene;
using engine::SceneObject;
using enginetest::FixedClock;
using enginetest::Journal;

// Widgets are created by the scene loader, which cannot pass them a journal. While this is null,
// their hooks note nothing.
Journal* g_journal = nullptr;

// The gap in the values shows that a scene file gives the number itself and not a position in the
// list: 2 means Angry.
enum class Mood { Calm = 0, Angry = 2 };

// A component with one field of each kind the codecs cover, noting its life cycle.
class SceneWidget : public engine::Behaviour {
  public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Mood mood = Mood::Calm;
    engine::Vector3 offset;
    engine::Color tint;
    std::vector<std::string> names;
    // The three kinds of handle resolve a reference differently: to an object, to a component of
    // the field's type, or to the object's transform.
    Handle<SceneObject> target;
    Handle<SceneWidget> buddy;
    Handle<engine::Transform> anchor;
    std::vector<Handle<SceneObject>> items;

    // These hooks note into the shared journal, so a test can check which scene's objects came to
    // life or went away, and in which order.
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // The text field is added in parentheses when it is set. An entry such as "Root.Awake(first)"
    // therefore proves that the fields were filled before the hook ran.
    void Note(const char* hook) {
        if (g_journal)
            g_journal->push_back(Name() + "." + hook + (text.empty() ? "" : "(" + text + ")"));
    }
};

// Done during static initialization so that the type is known before any scene is loaded. The
// strings are the keys allowed under "fields" in a scene file; a key that is not listed makes the
// file malformed.
const bool kRegistered = [] {
    engine::ComponentRegistry::Instance()
        .Register<SceneWidget>("SceneWidget")
        .Field("count", &SceneWidget::count)
        .Field("speed", &SceneWidget::speed)
        .Field("flag", &SceneWidget::flag)
        .Field("text", &SceneWidget::text)
        .Field("mood", &SceneWidget::mood)
        .Field("offset", &SceneWidget::offset)
        .Field("tint", &SceneWidget::tint)
        .Field("names", &SceneWidget::names)
        .Field("target", &SceneWidget::target)
        .Field("buddy", &SceneWidget::buddy)
        .Field("anchor", &SceneWidget::anchor)
        .Field("items", &SceneWidget::items);
    return true;
}();

// The journal and the log are declared before the runtime and so outlive it. The manager is a
// reference into the runtime and has to follow it.
struct ScenesFixture : ::testing::Test {
    Journal j;
    enginetest::LogCapture log;
    Runtime rt{FixedClock()};
    // Shared with the scene manager, so a test can still add scenes after the source has been
    // registered.
    std::shared_ptr<engine::MemorySceneSource> scenes =
        std::make_shared<engine::MemorySceneSource>();
    engine::SceneManager& sm = rt.Scenes();

    ScenesFixture() {
        g_journal = &j;
        // Adding the source before its scenes works, because a scene is looked up when it is
        // loaded.
        sm.AddSource(scenes);
        // Scene "a" has two roots, and only the first carries a widget. One load of it therefore
        // notes hooks for A1 alone, and A2c serves to show that children are not listed as roots.
        scenes->Add("a", R"({"objects": [{"name": "A1", "components": [{"type": "SceneWidget"}]},
                                          {"name": "A2", "children": [{"name": "A2c"}]}]})");
        scenes->Add("b",
                    R"({"objects": [{"name": "B1", "components": [{"type": "SceneWidget"}]}]})");
    }
    // Clears the pointer before the runtime member is destroyed, so hooks run by its shutdown note
    // nothing.
    ~ScenesFixture() override { g_journal = nullptr; }

    // Lists the roots in scene order, which lets a test compare both names and order with the
    // file.
    std::vector<std::string> RootNames(const Scene& s) {
        std::vector<std::string> out;
        for (auto* o : s.RootObjects()) out.push_back(o->Name());
        return out;
    }
};

using SceneLoading = ScenesFixture;

// The old scene is taken down before the new one wakes, so A1's OnDestroy comes before B1's Awake.
// The keeper makes no entry at all, as it is neither destroyed nor woken again. The persistent
// scene is not part of SceneCount, which stays at 1.
TEST_F(SceneLoading, SingleReplacesTheOpenScenesAndKeepsPersistentObjects) {
    auto* keeper = SceneObject::Create("Keeper");
    keeper->AddComponent<SceneWidget>();
    auto* child = SceneObject::Create("KeeperChild");
    child->GetTransform().SetParent(&keeper->GetTransform());
    Object::DontDestroyOnLoad(child);  // the whole hierarchy goes, from its root
    Scene& a = sm.LoadScene("a");
    EXPECT_EQ(&sm.ActiveScene(), &a);
    EXPECT_EQ(sm.SceneCount(), 1u);
    EXPECT_EQ(RootNames(a), (std::vector<std::string>{"A1", "A2"}));
    // A handle tests false once its object is destroyed, so it can be checked after the load,
    // where a plain pointer would dangle.
    Handle<SceneObject> a1(SceneObject::Find("A1"));
    ASSERT_TRUE(a1);
    j.clear();

    Scene& b = sm.LoadScene("b", LoadSceneMode::Single);
    EXPECT_FALSE(a1);
    EXPECT_EQ(sm.SceneCount(), 1u);
    EXPECT_EQ(&sm.ActiveScene(), &b);
    EXPECT_EQ(j, (Journal{"A1.OnDestroy", "B1.Awake", "B1.OnEnable"}));
    EXPECT_EQ(SceneObject::Find("Keeper"), keeper);
    EXPECT_EQ(keeper->GetScene(), &sm.PersistentScene());
    EXPECT_EQ(SceneObject::Find("Keeper/KeeperChild"), child);
    EXPECT_TRUE(log.Errors().empty());
}

// The added scene does not become the active one, so an object created afterwards still goes to
// "a". Unloading removes the scene's objects before the call returns.
TEST_F(SceneLoading, AdditiveAddsAndLeavesTheActiveScene) {
    Scene& a = sm.LoadScene("a");
    Scene& b = sm.LoadScene("b", LoadSceneMode::Additive);
    EXPECT_EQ(sm.SceneCount(), 2u);
    EXPECT_EQ(&sm.ActiveScene(), &a);
    EXPECT_EQ(sm.GetSceneByName("b"), &b);
    EXPECT_NE(SceneObject::Find("A1"), nullptr);
    EXPECT_NE(SceneObject::Find("B1"), nullptr);
    EXPECT_EQ(SceneObject::Create("fresh")->GetScene(), &a) << "new objects go to the active scene";
    EXPECT_TRUE(sm.UnloadScene("b"));
    EXPECT_EQ(SceneObject::Find("B1"), nullptr);
    // Refused with false, so there is always an open scene for new objects to go to.
    EXPECT_FALSE(sm.UnloadScene(a)) << "the last open scene stays";
}

// The request alone creates nothing. The work is done in the next step, which also moves the
// progress from 0 to 1.
TEST_F(SceneLoading, AsyncLoadCompletesInALaterFrame) {
    auto op = sm.LoadSceneAsync("a");
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->Progress(), 0.0f);
    EXPECT_EQ(SceneObject::Find("A1"), nullptr);
    rt.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(SceneObject::Find("A1"), nullptr);
}

// Loads complete in the order they were requested, so a held one blocks those behind it, even an
// additive one that is ready to go. Releasing it has no effect until the next step, and the second
// load needs one more after that.
TEST_F(SceneLoading, HeldActivationStopsAtNinetyPercentAndHoldsLaterLoads) {
    auto first = sm.LoadSceneAsync("a");
    first->SetAllowSceneActivation(false);
    auto second = sm.LoadSceneAsync("b", LoadSceneMode::Additive);
    int completions = 0;
    // The listener is added before completion and must be called exactly once, although the
    // request is looked at in several frames.
    first->AddCompletedListener([&](engine::AsyncOperation&) { ++completions; });
    for (int i = 0; i < 3; ++i) rt.Step();
    EXPECT_FLOAT_EQ(first->Progress(), 0.9f);
    EXPECT_FALSE(first->IsDone());
    EXPECT_FALSE(second->IsDone());
    EXPECT_TRUE(j.empty()) << "nothing of a held scene is alive yet";
    first->SetAllowSceneActivation(true);
    rt.Step();
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(second->IsDone()) << "one load completes per frame";
    rt.Step();
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(sm.SceneCount(), 2u);
}

// The caller still gets a valid scene with the name it asked for, so the returned reference can be
// used without a check. The failure shows only in the log.
TEST_F(SceneLoading, UnknownNameLogsAndLoadsAnEmptyScene) {
    sm.LoadScene("a");
    Scene& s = sm.LoadScene("nowhere");
    EXPECT_EQ(s.Name(), "nowhere");
    EXPECT_EQ(s.RootCount(), 0u);
    EXPECT_EQ(SceneObject::Find("A1"), nullptr)
        << "a single load replaces even with nothing to load";
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Scene 'nowhere' couldn't be loaded: no scene source has it");
}

// Both sources have a scene "a", and the one added last wins. Once it is removed by its id, the
// same name falls back to the first source.
TEST_F(SceneLoading, LaterSourcesTakePrecedence) {
    auto over = std::make_shared<engine::MemorySceneSource>();
    over->Add("a", R"({"objects": [{"name": "Override"}]})");
    int id = sm.AddSource(over);
    sm.LoadScene("a");
    EXPECT_NE(SceneObject::Find("Override"), nullptr);
    sm.RemoveSource(id);
    sm.LoadScene("a");
    EXPECT_EQ(SceneObject::Find("Override"), nullptr);
    EXPECT_NE(SceneObject::Find("A1"), nullptr);
}

// The listener is given the scene and the mode of the load. The third load comes after its removal
// and adds no entry.
TEST_F(SceneLoading, SceneLoadedListenersHearEveryLoad) {
    std::vector<std::string> heard;
    int id = sm.AddSceneLoadedListener([&](Scene& s, LoadSceneMode m) {
        heard.push_back(s.Name() + (m == LoadSceneMode::Single ? "/single" : "/additive"));
    });
    sm.LoadScene("a");
    sm.LoadScene("b", LoadSceneMode::Additive);
    sm.RemoveSceneLoadedListener(id);
    sm.LoadScene("a");
    EXPECT_EQ(heard, (std::vector<std::string>{"a/single", "b/additive"}));
}

// The scene name is the file name without ".json". The second name holds a path and no source has
// it, so it leads to one logged error.
TEST_F(SceneLoading, DirectorySourceReadsNamedFilesOnly) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "login.json", R"({"objects": [{"name": "FromDisk"}]})");
    sm.AddSource(std::make_shared<engine::DirectorySceneSource>(dir.Path()));
    sm.LoadScene("login");
    EXPECT_NE(SceneObject::Find("FromDisk"), nullptr);
    sm.LoadScene("../login");
    EXPECT_EQ(log.Errors().size(), 1u);
}

using SceneLookups = ScenesFixture;

// A name without a slash is found at any depth, as LoadingView is, while a path is followed from a
// root and may begin with a slash. Inner is active in itself but lies under an inactive parent, so
// it is not found either.
TEST_F(SceneLookups, FindByNameAndPathSkipsInactiveObjects) {
    scenes->Add("ui", R"({"objects": [
        {"name": "init", "children": [{"name": "RootUIContainer", "children": [{"name": "LoadingView"}]},
                                        {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]}]},
        {"name": "GameManager"}]})");
    sm.LoadScene("ui");
    SceneObject* root = SceneObject::Find("init/RootUIContainer");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "RootUIContainer");
    EXPECT_EQ(SceneObject::Find("/init/RootUIContainer/LoadingView"),
              SceneObject::Find("LoadingView"));
    EXPECT_NE(SceneObject::Find("GameManager"), nullptr);
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
    EXPECT_EQ(SceneObject::Find("init/Hidden/Inner"), nullptr);
    EXPECT_EQ(SceneObject::Find("RootUIContainer/LoadingView"), nullptr)
        << "a path starts at a root";
    EXPECT_EQ(SceneObject::Find(""), nullptr);
    // The transform's lookup sees inactive children.
    EXPECT_NE(SceneObject::Find("init")->GetTransform().Find("Hidden/Inner"), nullptr);
}

// The search covers all open scenes. Deactivating B1 hides its widget from the plain call, and
// passing true brings it back into the count.
TEST_F(SceneLookups, FindObjectsOfTypeAndComponentsByName) {
    sm.LoadScene("a");
    sm.LoadScene("b", LoadSceneMode::Additive);
    EXPECT_EQ(Object::FindObjectsOfType<SceneWidget>().size(), 2u);
    SceneObject::Find("B1")->SetActive(false);
    EXPECT_EQ(Object::FindObjectsOfType<SceneWidget>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<SceneWidget>(true).size(), 2u);
    SceneObject* a1 = SceneObject::Find("A1");
    // Lookup by registered name must give the same component as lookup by type, not merely one of
    // the same kind.
    EXPECT_EQ(a1->GetComponent("SceneWidget"), a1->GetComponent<SceneWidget>());
    EXPECT_EQ(a1->GetComponent("NoSuchType"), nullptr);
    // A second component of the same type is allowed, which makes two below. An unknown type name
    // gives null instead of an exception.
    EXPECT_NE(a1->AddComponent("SceneWidget"), nullptr);
    EXPECT_EQ(a1->GetComponents("SceneWidget").size(), 2u);
    EXPECT_EQ(a1->AddComponent("NoSuchType"), nullptr);
}

using SceneReferences = ScenesFixture;

// A reference is either "#" with an id or a path from a root. The first widget points to
// "#second", which comes later in the file, so references can be resolved only after the whole
// tree is built. They must also be set before the first Awake, as the journal at the end shows.
TEST_F(SceneReferences, FieldsAndReferencesAreSetBeforeAwake) {
    scenes->Add("refs", R"({"objects": [
      {"name": "Root", "id": "root", "components": [
        {"type": "SceneWidget", "id": "first", "fields": {
           "count": 3, "speed": 1.5, "flag": true, "text": "first", "mood": 2, "offset": [1, 2, 3],
           "tint": [1, 0, 0], "names": ["x", "y"],
           "target": {"$ref": "Root/Child/Grand"},
           "buddy": {"$ref": "#second"},
           "anchor": {"$ref": "#root"},
           "items": [{"$ref": "#root"}, null, {"$ref": "Root/Child"}]}}],
       "children": [{"name": "Child", "children": [
          {"name": "Grand", "components": [{"type": "SceneWidget", "id": "second",
             "fields": {"text": "second", "buddy": {"$ref": "Root"}, "target": {"$ref": "#second"}}}]}]}]}]})");
    sm.LoadScene("refs");
    // The streamed message is evaluated only when the check fails, so indexing the list does not
    // go wrong when it is empty.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
    SceneObject* root = SceneObject::Find("Root");
    SceneObject* grand = SceneObject::Find("Root/Child/Grand");
    auto* first = root->GetComponent<SceneWidget>();
    auto* second = grand->GetComponent<SceneWidget>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->count, 3);
    EXPECT_FLOAT_EQ(first->speed, 1.5f);
    EXPECT_TRUE(first->flag);
    EXPECT_EQ(first->mood, Mood::Angry);
    EXPECT_EQ(first->offset, engine::Vector3(1, 2, 3));
    // The file gives three numbers for the colour, and the missing alpha becomes 1.
    EXPECT_EQ(first->tint, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(first->names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(first->target.Get(), grand);
    EXPECT_EQ(first->buddy.Get(), second) << "a forward reference";
    EXPECT_EQ(first->anchor.Get(), &root->GetTransform())
        << "an object named for a component field";
    // A null in the list keeps its place as an empty handle, so the later elements do not move up.
    ASSERT_EQ(first->items.size(), 3u);
    EXPECT_EQ(first->items[0].Get(), root);
    EXPECT_FALSE(first->items[1]);
    EXPECT_EQ(first->items[2].Get(), SceneObject::Find("Root/Child"));
    // The file names the object "Root" for a component field, so the loader picks the widget on
    // that object.
    EXPECT_EQ(second->buddy.Get(), first);
    EXPECT_EQ(second->target.Get(), grand) << "a component named for an object field";
    // Awake saw the fields already set, and ran parents first.
    EXPECT_EQ(j, (Journal{"Root.Awake(first)", "Root.OnEnable(first)", "Grand.Awake(second)",
                          "Grand.OnEnable(second)"}));
}

// The child's local (0, 0, 1) is scaled by 2 to (0, 0, 2), turned 90 degrees about y to (2, 0, 0)
// and moved by the parent's position to (3, 0, 0). This holds only if scale, rotation and position
// are applied in that order.
TEST_F(SceneReferences, TransformsRectsAndFlagsComeFromTheFile) {
    scenes->Add("t", R"({"objects": [
      {"name": "P", "layer": 5, "tag": "Player", "transform": {"position": [1, 0, 0], "euler": [0, 90, 0], "scale": [2, 2, 2]},
       "children": [{"name": "C", "transform": {"position": [0, 0, 1]}}]},
      {"name": "Canvas", "rect": {"sizeDelta": [800, 600]},
       "children": [{"name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}},
                    {"name": "Off", "active": false, "components": [{"type": "SceneWidget", "enabled": false}]}]}]})");
    sm.LoadScene("t");
    ASSERT_TRUE(log.Errors().empty()) << log.Errors()[0];
    SceneObject* p = SceneObject::Find("P");
    EXPECT_EQ(p->Layer(), 5);
    EXPECT_TRUE(p->CompareTag("Player"));
    engine::Vector3 c = SceneObject::Find("P/C")->GetTransform().Position();
    EXPECT_NEAR(c.x, 3, 1e-5);
    EXPECT_NEAR(c.y, 0, 1e-5);
    EXPECT_NEAR(c.z, 0, 1e-5);
    // A "rect" key gives the object a RectTransform in place of the plain transform, which the
    // cast checks.
    auto* panel =
        dynamic_cast<engine::RectTransform*>(&SceneObject::Find("Canvas/Panel")->GetTransform());
    ASSERT_NE(panel, nullptr);
    // The anchors span the whole parent, so the size is the parent's plus sizeDelta: 800 - 20 by
    // 600 - 20.
    EXPECT_EQ(panel->Size(), engine::Vector2(780, 580));
    // SceneObject::Find skips inactive objects, so this one is reached through its parent's
    // transform.
    engine::Transform* offT = SceneObject::Find("Canvas")->GetTransform().Find("Off");
    ASSERT_NE(offT, nullptr);
    SceneObject* off = &offT->Owner();
    EXPECT_FALSE(off->ActiveSelf());
    auto* w = off->GetComponent<SceneWidget>();
    EXPECT_FALSE(w->Enabled());
    // Awake waits until the object is first active, so a component loaded under an inactive object
    // exists with its fields but has not been woken.
    EXPECT_FALSE(w->IsAwake());
}

struct BadScene {
    const char* name;
    const char* json;
    const char* fault;  // a fragment the one error line must hold
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// BadScene. Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadScene& b, std::ostream* os) {
    *os << b.name;
}

// Each case holds one fault, and the fragment often includes the path to it, such as
// objects[1].children[0]. Some files begin with a valid object to show that nothing of the file is
// kept. The large integers are 2^32 + 1 and 2^32 + 2: cut to 32 bits they would pass as 1 and 2,
// the latter a real Mood. 1e39 lies above the largest float, about 3.4e38.
const BadScene kBadScenes[] = {
    {"NotJson", R"({"objects": [)", "syntax error"},
    {"TopIsArray", R"([])", "expected an object"},
    {"UnknownTopKey", R"({"objects": [], "extra": 1})", R"(unknown key "extra")"},
    {"MissingObjects", R"({"name": "x"})", R"(missing "objects")"},
    {"ObjectsNotArray", R"({"objects": {}})", "objects: expected an array"},
    {"NodeNotObject", R"({"objects": [{"name": "ok"}, 3]})", "objects[1]: expected an object node"},
    {"UnknownObjectKey", R"({"objects": [{"nmae": "typo"}]})", R"(objects[0]: unknown key "nmae")"},
    {"BadName", R"({"objects": [{"name": 5}]})", "objects[0].name: expected a string"},
    // Names from the file are quoted as JSON, so a line break in one stays in its line.
    {"KeyWithLineBreak", R"({"objects": [{"na\nme": 1}]})", R"(unknown key "na\nme")"},
    {"TopKeyWithLineBreak", R"({"objects": [], "x\ny": 1})", R"(unknown key "x\ny" at the top)"},
    {"BadLayer", R"({"objects": [{"layer": 40}]})",
     "objects[0].layer: expected an integer from 0 to 31"},
    // Past the int range: once taken as layer 1 (the low 32 bits).
    {"LayerPastInt", R"({"objects": [{"layer": 4294967297}]})",
     "objects[0].layer: expected an integer from 0 to 31"},
    {"BadPosition", R"({"objects": [{"transform": {"position": [1, 2]}}]})",
     "objects[0].transform.position: expected an array of 3 numbers"},
    {"RotationAndEuler",
     R"({"objects": [{"transform": {"rotation": [0,0,0,1], "euler": [0,0,0]}}]})",
     "give either rotation or euler"},
    {"UnknownType", R"({"objects": [{"name": "ok", "components": [{"type": "SceneWidget"}]},
                                   {"children": [{"components": [{"type": "Nope"}]}]}]})",
     R"(objects[1].children[0].components[0]: unknown component type "Nope")"},
    {"MissingType", R"({"objects": [{"components": [{"fields": {}}]}]})", R"(missing "type")"},
    {"UnknownField",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"cuont": 1}}]}]})",
     R"(unknown field "cuont")"},
    {"WrongFieldType",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"count": "3"}}]}]})",
     "fields.count: expected an integer, got string"},
    // Values the field's type cannot hold were once wrapped or made infinite without a word.
    {"IntFieldPastInt",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"count": 4294967297}}]}]})",
     "fields.count: 4294967297 is out of range (-2147483648 to 2147483647)"},
    {"EnumPastItsType",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"mood": 4294967298}}]}]})",
     "fields.mood: 4294967298 is out of range"},
    {"FloatFieldPastFloat",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"speed": 1e39}}]}]})",
     "fields.speed: 1e+39 is out of range for a float"},
    {"VectorPastFloat",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"offset": [0, -1e39, 0]}}]}]})",
     "is out of range for a float"},
    {"BadListElement",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"names": ["a", 1]}}]}]})",
     "fields.names: [1]: expected a string"},
    {"DanglingRef",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"target": {"$ref": "#nobody"}}}]}]})",
     R"(reference "#nobody" names nothing in this tree)"},
    {"WrongRefType",
     R"({"objects": [{"id": "o", "components": [{"type": "SceneWidget", "fields": {"buddy": {"$ref": "Other"}}}]},
                                    {"name": "Other"}]})",
     "reference does not name a component"},
    {"ExternalInFile",
     R"({"objects": [{"components": [{"type": "SceneWidget", "fields": {"target": {"$ext": 0}}}]}]})",
     "only valid in copies"},
    {"DuplicateId", R"({"objects": [{"id": "x"}, {"id": "x"}]})", R"(id "x" is used twice)"},
    {"TransformAsComponent", R"({"objects": [{"components": [{"type": "Transform"}]}]})",
     "the transform is given by"},
};

// Joins the scene fixture with a parameter, so that every bad file gets a fresh runtime and log.
class BadSceneFiles : public ScenesFixture, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneFiles, LogOneLineNamingFileAndFaultAndLoadNothing) {
    // With Transform known to the registry, the TransformAsComponent case meets its own error and
    // not the one for an unknown type.
    engine::ComponentRegistry::Instance().Ensure<engine::Transform>();
    sm.LoadScene("a");
    // Taken after "a" is loaded. The bad scene is added beside it, so any object left over from a
    // half-built tree would raise the count.
    const std::size_t objectsBefore = rt.Lifecycle().ObjectCount();
    j.clear();
    // The third argument says where the text came from, and it is what the error line must name.
    scenes->Add("bad", GetParam().json, "resources/scenes/bad.json");
    Scene& s = sm.LoadScene("bad", LoadSceneMode::Additive);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(errors[0].rfind("Malformed scene 'bad' in resources/scenes/bad.json: ", 0), 0u)
        << errors[0];
    EXPECT_NE(errors[0].find(GetParam().fault), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos);
    EXPECT_EQ(s.RootCount(), 0u);
    EXPECT_EQ(rt.Lifecycle().ObjectCount(), objectsBefore);
    EXPECT_TRUE(j.empty()) << "no hook of the bad scene ran";
    // One more frame must run without trouble after the failed load.
    rt.Step();
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engine, BadSceneFiles, ::testing::ValuesIn(kBadScenes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
