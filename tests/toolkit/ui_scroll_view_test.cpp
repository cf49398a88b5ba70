// Toolkit scroll views on the virtual clock (0.1 s frames): a pointer drag through the UI
// camera and a drag forwarder, momentum decaying at dampenStrength, the spring that brings
// content back within the panel, resetting and setting the position, the wheel, and the
// started / finished / momentum / stopped notifications, and the custom movement.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "toolkit/spring_panel.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_drag_scroll_view.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_scroll_view.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using toolkit::UIScrollView;
using toolkittest::ToolkitWorld;

class UIScrollViewTest : public ::testing::Test {
  protected:
    UIScrollViewTest() {
        view = ToolkitWorld::Under("View", w.root());
        panel = view->AddComponent<toolkit::UIPanel>();
        panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
        panel->SetBaseClipRegion({0, 0, 20, 20});
        panel->SetClipSoftness({0, 0});
        sv = view->AddComponent<UIScrollView>();
        sv->movement = UIScrollView::Movement::Vertical;
        sv->onDragStarted = [this] { notes.push_back("started"); };
        sv->onDragFinished = [this] { notes.push_back("finished"); };
        sv->onMomentumMove = [this] { ++momentumMoves; };
        sv->onStoppedMoving = [this] { notes.push_back("stopped"); };
        // 20 × 60 hung from the clip's top edge: it scrolls up by 40.
        toolkit::UIWidget* c = w.Hittable("Content", view, 20, 60, {0, 10, 0});
        c->SetPivot(toolkit::Pivot::Top);
        c->GetTransform().SetLocalPosition({0, 10, 0});
        c->Owner().AddComponent<toolkit::UIDragScrollView>();
        w.ui().Frames();
    }
    float Y() const { return view->GetTransform().LocalPosition().y; }
    float ClipY() const { return panel->clipOffset().y; }

    ToolkitWorld w;
    engine::SceneObject* view = nullptr;
    toolkit::UIPanel* panel = nullptr;
    UIScrollView* sv = nullptr;
    std::vector<std::string> notes;
    int momentumMoves = 0;
};

TEST_F(UIScrollViewTest, APointerDragMovesTheContentFromTheThresholdOn) {
    w.ui().Down(32, 16);
    // 12 pixels up: past the threshold of 10, where the drag starts without a jump.
    w.ui().Move(32, 28);
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_EQ(notes, std::vector<std::string>{"started"});
    w.ui().Move(32, 36);
    EXPECT_FLOAT_EQ(Y(), 8);
    EXPECT_FLOAT_EQ(ClipY(), -8);
    EXPECT_TRUE(sv->isDragging());
    w.ui().Up(32, 36);
    EXPECT_EQ(notes, (std::vector<std::string>{"started", "finished"}));
    // The drag's momentum carries the content on, then it stops.
    float released = Y();
    w.ui().Frames(30);
    EXPECT_GT(Y(), released);
    EXPECT_GT(momentumMoves, 0);
    EXPECT_EQ(notes.back(), "stopped");
    EXPECT_FLOAT_EQ(Y() + ClipY(), 0);
}

TEST_F(UIScrollViewTest, MomentumDecaysAtTheDampenStrengthAndThenStops) {
    sv->dragEffect = UIScrollView::DragEffect::Momentum;
    sv->restrictWithinPanel = false;
    sv->Press(true);
    sv->Press(false);
    sv->SetCurrentMomentum({0, 100, 0});
    std::vector<float> ys;
    for (int i = 0; i < 8; ++i) {
        w.ui().Frames();
        ys.push_back(Y());
    }
    // Each frame covers what 100 e^(-9 t) per second covers: 100 (1 - e^(-0.9 n)) / 9 in all.
    for (int n = 1; n <= 6; ++n)
        EXPECT_NEAR(ys[static_cast<std::size_t>(n - 1)], 100 * (1 - std::exp(-0.9f * n)) / 9, 1e-3)
            << n;
    // Below one unit per second it stops: frame 7 no longer moves.
    EXPECT_FLOAT_EQ(ys[6], ys[5]);
    EXPECT_EQ(momentumMoves, 6);
    EXPECT_EQ(notes, std::vector<std::string>{"stopped"});
}

TEST_F(UIScrollViewTest, PastTheEdgeASpringOfStrengthEightBringsItBack) {
    sv->MoveRelative({0, 50, 0});
    EXPECT_TRUE(sv->RestrictWithinBounds(false));
    auto* spring = view->GetComponent<toolkit::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->strength, 8.0f);
    EXPECT_EQ(spring->target, Vector3(0, 40, 0));
    int finished = 0;
    spring->onFinished = [&] { ++finished; };
    std::vector<float> ys;
    for (int i = 0; i < 5; ++i) {
        w.ui().Frames();
        ys.push_back(Y());
    }
    // 10 past it, e^(-0.8) of it left each frame, snapped once within half a unit.
    EXPECT_NEAR(ys[0], 40 + 10 * std::exp(-0.8f), 1e-3);
    EXPECT_NEAR(ys[1], 40 + 10 * std::exp(-1.6f), 1e-3);
    EXPECT_NEAR(ys[2], 40 + 10 * std::exp(-2.4f), 1e-3);
    EXPECT_FLOAT_EQ(ys[3], 40);
    EXPECT_FLOAT_EQ(ys[4], 40);
    EXPECT_FLOAT_EQ(ClipY(), -40);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(spring->Enabled());
    // At once: straight back, no spring.
    sv->MoveRelative({0, 5, 0});
    sv->SetCurrentMomentum({0, 30, 0});
    EXPECT_TRUE(sv->RestrictWithinBounds(true));
    EXPECT_FLOAT_EQ(Y(), 40);
    EXPECT_EQ(sv->currentMomentum().y, 0.0f);
    EXPECT_FALSE(sv->RestrictWithinBounds(true));
}

TEST_F(UIScrollViewTest, ResetAndDragAmountsPlaceTheContent) {
    sv->MoveRelative({0, 25, 0});
    sv->contentPivot = toolkit::Pivot::Top;
    sv->ResetPosition();
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_FLOAT_EQ(ClipY(), 0);
    sv->SetDragAmount(0.5f, 1, false);
    EXPECT_FLOAT_EQ(Y(), 40);
    EXPECT_FLOAT_EQ(ClipY(), -40);
    sv->SetDragAmount(0.5f, 0.5f, false);
    EXPECT_FLOAT_EQ(Y(), 20);
}

TEST_F(UIScrollViewTest, ACustomMovementScalesTheDragOnEachAxis) {
    const struct {
        Vector2 custom;
        float y;  // after the 8 pixels up that follow the threshold
    } cases[] = {{{0, 1}, 8}, {{0, 0.5f}, 4}, {{0, -1}, -8}, {{1, 0}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.custom.x << "," << c.custom.y);
        sv->movement = UIScrollView::Movement::Custom;
        sv->customMovement = c.custom;
        sv->restrictWithinPanel = false;
        EXPECT_EQ(sv->canMoveVertically(), c.custom.y != 0);
        EXPECT_EQ(sv->canMoveHorizontally(), c.custom.x != 0);
        const float start = Y();
        w.ui().Down(32, 16);
        w.ui().Move(32, 28);
        w.ui().Move(32, 36);
        EXPECT_FLOAT_EQ(Y() - start, c.y);
        EXPECT_FLOAT_EQ(view->GetTransform().LocalPosition().x, 0);
        EXPECT_FLOAT_EQ(ClipY(), -Y());
        w.ui().Up(32, 36);
        sv->SetCurrentMomentum({0, 0, 0});
        w.ui().Frames(3);
    }
}

TEST_F(UIScrollViewTest, TheWheelRollsTheContentAlongTheMovement) {
    sv->dragEffect = UIScrollView::DragEffect::Momentum;
    sv->restrictWithinPanel = false;
    sv->scrollWheelFactor = 0.25f;
    sv->Scroll(1);
    w.ui().Frames();
    // A step up rolls the content down: 0.25 × 2000 per second, decaying at 9.
    EXPECT_NEAR(Y(), -500 * (1 - std::exp(-0.9f)) / 9, 1e-2);
}

}  // namespace
