// The frame-rate overlay draws the published median as a green label at its fixed place.

#include <gtest/gtest.h>

#include "engine/gui_recorder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "render/fps_calculator.h"
#include "render/show_fps.h"

namespace {

TEST(ShowFPSTest, DrawsThePublishedMedianInGreenAtItsPlace) {
    engine::RuntimeOptions options;
    options.clock = engine::ClockMode::Fixed;
    options.fixedDt = 0.1;
    engine::Runtime runtime(options);
    for (int i = 0; i < shell::FPSCalculator::kWindowFrames; ++i)
        shell::FPSCalculator::Instance().Tick(0.0166f);

    engine::SceneObject* o = engine::SceneObject::Create("FPS");
    auto* overlay = o->AddComponent<shell::ShowFPS>();
    runtime.Step();

    EXPECT_EQ(overlay->style().fontSize, 40);
    EXPECT_EQ(overlay->style().normalTextColor, engine::Color::Green());
    const auto& commands = runtime.Gui().Commands();
    ASSERT_EQ(commands.size(), 1u);
    const engine::GuiCommand& label = commands[0];
    EXPECT_EQ(label.kind, engine::GuiCommand::Kind::Label);
    EXPECT_EQ(label.text, "平均帧率:60");
    EXPECT_EQ(label.rect, engine::Rect(10, 120, 1000, 40));
    EXPECT_EQ(label.color, engine::Color::Green());
    // Drawn with its own style, so at its font size.
    ASSERT_TRUE(label.style.has_value());
    EXPECT_EQ(label.style->fontSize, 40);
    // The overlay leaves the GUI colour as it found it.
    EXPECT_EQ(runtime.Gui().CurrentColor(), engine::Color::White());
}

}  // namespace
