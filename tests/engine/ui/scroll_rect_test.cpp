// The canvas scroll rect on the virtual clock: a drag moves the content with the pointer, an
// elastic pull past the edge shows the rubber band's share and springs back critically damped,
// inertia decays by the deceleration rate per second, a clamped one stops at the edge, and the
// value-changed notification follows the content.

#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::ScrollRect;
using engine::Vector2;

class ScrollRectTest : public ::testing::Test {
  protected:
    ScrollRectTest() {
        engine::UIComponents::Register();
        SceneObject* root = SceneObject::Create("Canvas", engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        SceneObject* view = SceneObject::Create("View", engine::TransformKind::Rect);
        view->GetTransform().SetParent(&root->GetTransform(), false);
        static_cast<RectTransform&>(view->GetTransform()).SetSizeDelta({20, 20});
        SceneObject* c = SceneObject::Create("Content", engine::TransformKind::Rect);
        c->GetTransform().SetParent(&view->GetTransform(), false);
        content = static_cast<RectTransform*>(&c->GetTransform());
        // Hung from the view's top edge: 60 high in a view of 20, so it scrolls up by 40.
        content->SetAnchorMin({0.5f, 1});
        content->SetAnchorMax({0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({20, 60});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = engine::Handle<RectTransform>(content);
        scroll->horizontal = false;
        scroll->onValueChanged = [this](Vector2 p) { changes.push_back(p.y); };
        world.Frames();
    }

    // A drag from the view's centre (screen 32, 16) to the given screen y, without frames.
    void DragTo(float y) {
        engine::PointerEventData d;
        d.position = {32, 16};
        scroll->OnInitializePotentialDrag(d);
        scroll->OnBeginDrag(d);
        d.position = {32, y};
        scroll->OnDrag(d);
        scroll->OnEndDrag(d);
    }
    float Y() const { return content->AnchoredPosition().y; }

    uitest::UiWorld world{64, 32, 0.1};
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<float> changes;
};

TEST_F(ScrollRectTest, ADragWithinTheEdgesFollowsThePointer) {
    DragTo(31);
    EXPECT_FLOAT_EQ(Y(), 15);
    world.Frames();
    // 15 of the 40 units scrolled from the top: 1 - 15/40 measured from the bottom.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], 1 - 15.0f / 40, 1e-5);
}

TEST_F(ScrollRectTest, AnElasticPullShowsPartOfTheOvershootAndSpringsBack) {
    // 60 up is 20 past the edge at 40: the band shows 20 × 20 / (20 + 20) = 10 of it.
    DragTo(76);
    EXPECT_FLOAT_EQ(Y(), 50);
    scroll->StopMovement();
    // Critically damped towards 40 in 0.1 s (omega = 20): 10 (1 + 20 t) e^(-20 t).
    std::vector<float> ys;
    for (int i = 0; i < 3; ++i) {
        world.Frames();
        ys.push_back(Y());
    }
    EXPECT_NEAR(ys[0], 40 + 10 * 3 * std::exp(-2.0f), 1e-3);
    EXPECT_NEAR(ys[1], 40 + 10 * 5 * std::exp(-4.0f), 1e-3);
    EXPECT_NEAR(ys[2], 40 + 10 * 7 * std::exp(-6.0f), 1e-3);
    world.Frames(10);
    EXPECT_FLOAT_EQ(Y(), 40);
    EXPECT_EQ(scroll->velocity(), Vector2());
}

TEST_F(ScrollRectTest, InertiaDecaysByTheDecelerationRatePerSecond) {
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->SetVelocity({0, 100});
    world.Frames();
    const float k = std::pow(0.135f, 0.1f);
    EXPECT_NEAR(scroll->velocity().y, 100 * k, 1e-3);
    EXPECT_NEAR(Y(), 10 * k, 1e-3);
    world.Frames();
    EXPECT_NEAR(Y(), 10 * k + 10 * k * k, 1e-3);
    // Below one unit per second it stops.
    world.Frames(40);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, AClampedViewStopsAtTheEdge) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    DragTo(76);
    EXPECT_FLOAT_EQ(Y(), 40);
    scroll->SetVelocity({0, 500});
    world.Frames();
    EXPECT_FLOAT_EQ(Y(), 40);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(Y(), 0);
}

}  // namespace
