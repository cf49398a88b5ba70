// Component classes by name: automatic and explicit names, base classes sharing their fields
// and messages and answering to their name in lookups, and fields with their own setters.

#include "engine/component_registry.h"

#include <gtest/gtest.h>

#include "engine/behaviour.h"
#include "engine/memory_scene_source.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"

namespace regtest::inner {
// Not registered by hand, so its name has to come from the type, with the namespaces cut off.
class Plain : public engine::Behaviour {};
// The full name of Boxed<std::string> has "::" inside the angle brackets too, and shortening must
// not cut there.
template <class T>
class Boxed : public engine::Behaviour {};
}  // namespace regtest::inner

namespace {

using engine::ComponentRegistry;
using engine::Handle;
using engine::SceneObject;

// Only `path` and `Hello` are registered. `seen` is plain state that records the messages
// received, so scenes cannot set it.
class ViewBase : public engine::Behaviour {
  public:
    std::string path;
    std::vector<std::string> seen;
    void Hello(const std::string& t) { seen.push_back("hello " + t); }
};

// Named values a scene author attaches, read through a field with its own setter.
struct Injection {
    std::string name;
    Handle<SceneObject> value;
};

class LoginView : public ViewBase {
  public:
    std::vector<Injection> objects;
};

// Initialising this namespace-scope constant registers both classes at program start, ahead of the
// tests whose scenes name LoginView. The bool itself carries no information.
const bool kRegistered = [] {
    auto& reg = ComponentRegistry::Instance();
    reg.Register<ViewBase>("ViewBase")
        .Field("path", &ViewBase::path)
        .Message("Hello", &ViewBase::Hello);
    // Base<ViewBase>() is what gives LoginView the `path` field, the `Hello` message and an answer
    // to the name "ViewBase". None of them is registered again here.
    reg.Register<LoginView>("LoginView")
        .Base<ViewBase>()
        .Field("Objects", [](LoginView& v, const base::Json& value, engine::RefReader& refs) {
            // States only the reason. The scene reader puts the scene, file and field path in
            // front of it.
            if (!value.is_array()) throw engine::FieldError("expected an array of {name, value}");
            for (auto& e : value) {
                Injection inj;
                inj.name = engine::FieldCodec<std::string>::Read(e.at("name"), refs);
                // `refs` turns a {"$ref": name} value into a handle to that scene object. A JSON
                // null gives an empty handle.
                inj.value = engine::FieldCodec<Handle<SceneObject>>::Read(e.at("value"), refs);
                v.objects.push_back(std::move(inj));
            }
        });
    return true;
}();

TEST(ComponentRegistry, NamesAreShortClassNamesUnlessRegistered) {
    EXPECT_EQ(ComponentRegistry::ShortTypeName(typeid(regtest::inner::Plain)), "Plain");
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // rest is the compiler's own spelling of std::string and is not compared.
    EXPECT_EQ(ComponentRegistry::ShortTypeName(typeid(regtest::inner::Boxed<std::string>))
                  .rfind("Boxed<", 0),
              0u);
    engine::Runtime rt(enginetest::FixedClock());
    auto* o = SceneObject::Create("o");
    // After this call Plain can be found by name and created, though no Register call names it.
    auto* p = o->AddComponent<regtest::inner::Plain>();
    EXPECT_EQ(p->TypeName(), "Plain");
    EXPECT_EQ(o->GetComponent("Plain"), p);
    ASSERT_NE(ComponentRegistry::Instance().Find("Plain"), nullptr);
    EXPECT_TRUE(ComponentRegistry::Instance().Find("Plain")->CanCreate());
    EXPECT_EQ(ComponentRegistry::Instance().Find("NotAClass"), nullptr);
}

TEST(ComponentRegistry, BaseClassesShareFieldsMessagesAndTheirName) {
    enginetest::LogCapture log;
    engine::Runtime rt(enginetest::FixedClock());
    auto scenes = std::make_shared<engine::MemorySceneSource>();
    rt.Scenes().AddSource(scenes);
    scenes->Add("login", R"({"objects": [
        {"name": "Button"},
        {"name": "View", "components": [{"type": "LoginView", "fields": {
            "path": "View/Login/LoginView",
            "Objects": [{"name": "btn", "value": {"$ref": "Button"}}, {"name": "none", "value": null}]}}]}]})");
    rt.Scenes().LoadScene("login");
    // Loading logs a field fault instead of throwing, so this comes before the fields are read.
    // Errors()[0] is evaluated only when the assertion fails, and then an entry exists.
    ASSERT_TRUE(log.Errors().empty()) << log.Errors()[0];
    SceneObject* view = SceneObject::Find("View");
    auto* lv = view->GetComponent<LoginView>();
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->path, "View/Login/LoginView");
    ASSERT_EQ(lv->objects.size(), 2u);
    EXPECT_EQ(lv->objects[0].value.Get(), SceneObject::Find("Button"));
    EXPECT_FALSE(lv->objects[1].value);
    EXPECT_EQ(view->GetComponent("ViewBase"), lv) << "a subclass answers to its base's name";
    EXPECT_TRUE(view->SendMessage("Hello", "there"));
    EXPECT_EQ(lv->seen, (std::vector<std::string>{"hello there"}));
    // No component on the object has a message of that name, so the call reports false.
    EXPECT_FALSE(view->SendMessage("Goodbye"));

    const auto* cls = ComponentRegistry::Instance().Find("LoginView");
    ASSERT_NE(cls, nullptr);
    std::vector<std::string> names;
    for (auto* f : cls->AllFields()) names.push_back(f->name);
    // The class's own fields come first, then those of its base.
    EXPECT_EQ(names, (std::vector<std::string>{"Objects", "path"}));
}

TEST(ComponentRegistry, ACustomSetterFaultNamesTheField) {
    enginetest::LogCapture log;
    engine::Runtime rt(enginetest::FixedClock());
    auto scenes = std::make_shared<engine::MemorySceneSource>();
    rt.Scenes().AddSource(scenes);
    scenes->Add(
        "bad",
        R"({"objects": [{"components": [{"type": "LoginView", "fields": {"Objects": 3}}]}]})",
        "bad.json");
    rt.Scenes().LoadScene("bad");
    ASSERT_EQ(log.Errors().size(), 1u);
    // The whole text is compared. The object has no name, so the path gives its index, and only
    // the last phrase comes from the setter.
    EXPECT_EQ(
        log.Errors()[0],
        "Malformed scene 'bad' in bad.json: objects[0].components[0] (LoginView).fields.Objects: "
        "expected an array of {name, value}");
}

}  // namespace
