// The one description of each class feeds both sides: every field a scene or template file may
// carry is reachable from scripts under the same name, unless the class says it is not.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "boot/start_up.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/ui_widget.h"

namespace {

// How a script sees member `name` of the object in global "obj": writing back what it reads is
// "ok" for a writable member, names the member read-only, or says there is no such member.
std::string Reach(bridge::LuaState& lua, const std::string& name) {
    return lua.DoString<std::string>(
        "local ok, e = pcall(function() obj['" + name + "'] = obj['" + name +
        "'] end)\n"
        "if ok then return 'ok' end\n"
        "if tostring(e):find('read%-only') then return 'read-only' end\n"
        "return tostring(e)");
}

TEST(ShellClassesTest, EverySerializedFieldOfEveryRegisteredClassIsReachableFromScripts) {
    scriptingtest::World world;
    bridge::LuaState& lua = world.StartLua();
    int checked = 0;
    for (const auto* cls : engine::ComponentRegistry::Instance().Classes()) {
        std::vector<std::string> scripted;
        for (const auto* f : cls->AllFields())
            if (f->scripted) scripted.push_back(f->name);
        if (scripted.empty() || !cls->CanCreate()) continue;
        engine::SceneObject* go = engine::SceneObject::Create("probe-" + cls->Name());
        engine::Component* c = go->AddComponent(cls->Name());
        ASSERT_NE(c, nullptr) << cls->Name();
        ASSERT_TRUE(lua.Set("obj", c)) << cls->Name();
        // The probe itself can tell a missing member from a present one.
        EXPECT_NE(Reach(lua, "noSuchMemberAnywhere"), "ok");
        for (const std::string& name : scripted) {
            const std::string how = Reach(lua, name);
            EXPECT_TRUE(how == "ok" || how == "read-only")
                << cls->Name() << "." << name << ": " << how;
            ++checked;
        }
        engine::Object::DestroyImmediate(go);
    }
    // The walk saw the shell's classes, not an empty registry.
    EXPECT_GT(checked, 20);
}

// A class that does not declare its own Describe would register under its base's name.
class UndescribedWidget : public toolkit::UIWidget {};

TEST(ShellClassesTest, AClassInheritingItsBasesDescriptionIsRefused) {
    shell::InstallShell();
    try {
        engine::ComponentRegistry::Instance().Describe<UndescribedWidget>();
        FAIL() << "an inherited Describe was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("must declare its own Describe"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(engine::ComponentRegistry::Instance().Find("UIWidget")->Type(),
              typeid(toolkit::UIWidget));
}

}  // namespace
