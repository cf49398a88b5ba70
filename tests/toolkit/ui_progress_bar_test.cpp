// The progress bar keeps its value within 0..1 whichever way it is set: in code, from a
// template file, or from a script.

#include "toolkit/ui_progress_bar.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "toolkit/toolkit_components.h"

namespace {

// Two tests reach the clamp by different routes: one calls SetValue over a table of inputs, the
// other parses JSON, instantiates it and then clones one child of the result. Each declares its
// Runtime first, so among the test's locals it is destroyed last.
TEST(UIProgressBarTest, ValueIsClampedToZeroToOne) {
    engine::Runtime runtime;
    auto* bar = engine::SceneObject::Create("Bar")->AddComponent<toolkit::UIProgressBar>();
    EXPECT_EQ(bar->value(), 0.0f);
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.375f, 0.375f},
        {1.0f, 1.0f},
        {0.0f, 0.0f},
        {-0.25f, 0.0f},
        {1.5f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases) {
        // Starting each case from 0.5, which no row expects back, makes a SetValue that ignored
        // its input fail instead of passing on the previous row's result.
        bar->SetValue(0.5f);
        bar->SetValue(c.in);
        // NaN compares unequal to everything, itself included, so a NaN that got through the clamp
        // would fail here too.
        EXPECT_EQ(bar->value(), c.out) << "set to " << c.in;
    }
}

TEST(UIProgressBarTest, ATemplateCarriesTheValueClampedAndCopiesKeepIt) {
    engine::Runtime runtime;
    toolkit::ToolkitComponents::Register();
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Progress", "children": [
        {"name": "Full", "components": [{"type": "UIProgressBar", "fields": {"value": 0.25}}]},
        {"name": "Over", "components": [{"type": "UIProgressBar", "fields": {"value": 7}}]}]})",
                                              "Progress.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* go = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(go, nullptr);
    auto* quarter = go->GetTransform().Find("Full")->Owner().GetComponent<toolkit::UIProgressBar>();
    auto* over = go->GetTransform().Find("Over")->Owner().GetComponent<toolkit::UIProgressBar>();
    ASSERT_TRUE(quarter && over);
    EXPECT_EQ(quarter->value(), 0.25f);
    EXPECT_EQ(over->value(), 1.0f);

    // The value moves off the template's 0.25 before the clone is made, so reading 0.75 from the
    // copy shows that it took the live state.
    quarter->SetValue(0.75f);
    engine::SceneObject* copy =
        engine::Object::Instantiate(go->GetTransform().Find("Full")->Owner());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<toolkit::UIProgressBar>()->value(), 0.75f);
}

}  // namespace
