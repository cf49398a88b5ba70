// A template placeholder is replaced by an instance of its template that takes over the
// placeholder's parent, local placement and name.

#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "resources/template_loader.h"
#include "support/shell/shell_world.h"

namespace {

// The placeholder is prepared completely, parent, placement and template, before the frame in
// which the loader does its work.
TEST(TemplateLoaderTest, ThePlaceholderBecomesAnInstanceOfItsTemplate) {
    testsupport::ShellWorld env;
    auto tmpl = engine::ObjectTemplate::Parse(
        R"({"name": "Widget", "children": [{"name": "Inner"}]})", "widget.json");
    // Stops on a parse failure, because the result is dereferenced below.
    ASSERT_TRUE(tmpl) << tmpl.Error();
    engine::SceneObject* parent = engine::SceneObject::Create("Parent");
    engine::SceneObject* placeholder = engine::SceneObject::Create("Slot");
    placeholder->GetTransform().SetParent(&parent->GetTransform(), false);
    placeholder->GetTransform().SetLocalPosition(engine::Vector3(1, 2, 3));
    placeholder->GetTransform().SetLocalScale(engine::Vector3(2, 2, 2));
    // Keeps the object inactive while the loader is added, so that the prefab is set before the
    // object becomes active and the loader can act on it.
    placeholder->SetActive(false);
    auto* loader = placeholder->AddComponent<shell::TemplateLoader>();
    loader->prefab = *tmpl;
    placeholder->SetActive(true);
    // Taken while the object is alive. After the frame the raw pointer must no longer be used; the
    // handle can still tell that the object is gone.
    engine::Handle<engine::SceneObject> slot(placeholder);
    env.Frames();

    // The loader went with its placeholder; the instance stands in the placeholder's place.
    EXPECT_FALSE(slot) << "the placeholder was not destroyed";
    // The template's root is called "Widget", so finding the instance under "Slot" shows that the
    // name came from the placeholder.
    engine::SceneObject* made = engine::SceneObject::Find("Parent/Slot");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "Slot");
    EXPECT_EQ(made->GetTransform().Parent(), &parent->GetTransform());
    EXPECT_FLOAT_EQ(made->GetTransform().LocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(made->GetTransform().LocalScale().x, 2.0f);
    // The template's children come along below the renamed root.
    EXPECT_NE(engine::SceneObject::Find("Parent/Slot/Inner"), nullptr);
}

TEST(TemplateLoaderTest, WithoutATemplateThePlaceholderStays) {
    testsupport::ShellWorld env;
    engine::SceneObject* placeholder = engine::SceneObject::Create("Slot");
    // The prefab is left unset on an active object, so the loader runs with nothing to create.
    placeholder->AddComponent<shell::TemplateLoader>();
    env.Frames();
    // Compares the pointer and not just the name, so the object must be the very same one.
    EXPECT_EQ(engine::SceneObject::Find("Slot"), placeholder);
}

}  // namespace
