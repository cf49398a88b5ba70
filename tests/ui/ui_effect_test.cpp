// UIEffect puts the renderers of its object and of its active descendants into its sorting
// order when it is enabled; renderers below inactive objects keep theirs.

#include "ui/widgets/ui_effect.h"

#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "toolkit/renderer.h"
#include "ui/widgets/ui_widget_components.h"

namespace {

// Builds an inactive tree from a template, activates it and reads back the sorting order of each
// renderer, to pin down when the effect writes its order and how far down it reaches. Activating
// the root is what first enables the effect; after that the test switches the component itself off
// and on.
TEST(UIEffectTest, EnablingSetsTheOrderOnEveryActiveRenderer) {
    engine::Runtime runtime;
    shell::UIWidgetComponents::Register();
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Fx", "active": false,
        "components": [{"type": "UIEffect", "fields": {"order": 12}}, {"type": "Renderer"}],
        "children": [
          {"name": "Spark", "components": [{"type": "Renderer", "fields": {"sortingOrder": 1}}],
           "children": [{"name": "Trail", "components": [{"type": "Renderer"}]}]},
          {"name": "Off", "active": false, "components": [{"type": "Renderer", "fields": {"sortingOrder": 3}}]}]})",
                                              "Fx.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* fx = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(fx, nullptr);
    // An empty path picks the root, which Find is not asked for. The order is read afresh on each
    // call.
    auto order = [&](const char* path) {
        engine::SceneObject& o = path[0] ? fx->GetTransform().Find(path)->Owner() : *fx;
        return o.GetComponent<toolkit::Renderer>()->sortingOrder;
    };
    EXPECT_EQ(order("Spark"), 1);

    fx->SetActive(true);
    EXPECT_EQ(order(""), 12);
    EXPECT_EQ(order("Spark"), 12);
    EXPECT_EQ(order("Spark/Trail"), 12);
    EXPECT_EQ(order("Off"), 3);

    auto* effect = fx->GetComponent<shell::UIEffect>();
    effect->order = 20;
    // Changing the field alone touches no renderer; the new order is applied only at the next
    // enable.
    EXPECT_EQ(order("Spark"), 12);
    effect->SetEnabled(false);
    effect->SetEnabled(true);
    EXPECT_EQ(order("Spark/Trail"), 20);
    EXPECT_EQ(order("Off"), 3);
}

}  // namespace
