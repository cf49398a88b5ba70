// Line renderers: the camera-facing strip with its widths, colours and texture coordinates for
// each texture mode, points in the object's own space, and an index outside the points.

#include "engine/line_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;

// One row of the texture table. The test reads u[0] to u[2], so each row needs three values, one
// for each point of the line and not for each vertex.
struct UvCase {
    const char* name;
    LineTextureMode mode;
    std::vector<float> u;  // per point
};

class LineUvTest : public ::testing::TestWithParam<UvCase> {};

TEST_P(LineUvTest, LaysTheTextureAlongTheLineAsItsModeSays) {
    Runtime rt;
    auto* line = SceneObject::Create("Line")->AddComponent<LineRenderer>();
    // Segments of 1 and 3 units.
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    line->textureMode = GetParam().mode;
    const auto strip = line->BuildStrip({0, 0, -10});
    ASSERT_EQ(strip.size(), 6u);
    // Each point gives two neighbouring vertices, 2 * i and 2 * i + 1, which share their u and
    // differ in v: 1 on the first side, 0 on the second. That is why three points make six
    // vertices.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(strip[2 * i].uv.x, GetParam().u[i]) << "point " << i;
        EXPECT_FLOAT_EQ(strip[2 * i + 1].uv.x, GetParam().u[i]);
        EXPECT_EQ(strip[2 * i].uv.y, 1);
        EXPECT_EQ(strip[2 * i + 1].uv.y, 0);
    }
}

// The middle point tells the modes apart. It lies 1 unit along a line of 4 units, after 1 of 2
// segments: Stretch gives 1 / 4 = 0.25, Tile the distance 1, DistributePerSegment 1 / 2 = 0.5,
// RepeatPerSegment the segment count 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, LineUvTest,
    ::testing::Values(
        UvCase{"Stretch", LineTextureMode::Stretch, {0, 0.25f, 1}},
        UvCase{"Tile", LineTextureMode::Tile, {0, 1, 4}},
        UvCase{"DistributePerSegment", LineTextureMode::DistributePerSegment, {0, 0.5f, 1}},
        UvCase{"RepeatPerSegment", LineTextureMode::RepeatPerSegment, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<UvCase>& i) { return std::string(i.param.name); });

TEST(LineRendererTest, WidthAndColourRunFromStartToEndAcrossTheView) {
    Runtime rt;
    auto* line = SceneObject::Create("Line")->AddComponent<LineRenderer>();
    // Point 0 is never set. With it at the origin, the point at x = 2 lies halfway along the line,
    // which the middle width and colour below rely on.
    line->SetPositionCount(3);
    line->SetPosition(1, {2, 0, 0});
    line->SetPosition(2, {4, 0, 0});
    line->startWidth = 1;
    line->endWidth = 3;
    line->startColor = {1, 0, 0, 1};
    line->endColor = {0, 0, 1, 0};
    const auto strip = line->BuildStrip({2, 0, -10});
    ASSERT_EQ(strip.size(), 6u);
    // Seen from -z, the strip spreads along y: half the width to each side.
    EXPECT_NEAR(strip[0].position.y - strip[1].position.y, 1, 1e-5f);
    EXPECT_NEAR(strip[2].position.y - strip[3].position.y, 2, 1e-5f);
    // Only the size of the spread is checked at the last point, not which of the two vertices is
    // the upper one.
    EXPECT_NEAR(std::fabs(strip[4].position.y - strip[5].position.y), 3, 1e-5f);
    EXPECT_NEAR(strip[2].position.z, 0, 1e-5f);
    // Halfway between the two colours, with alpha blended like the other channels: (1 + 0) / 2 =
    // 0.5.
    EXPECT_EQ(strip[2].color, Color(0.5f, 0, 0.5f, 0.5f));
}

TEST(LineRendererTest, LocalPointsFollowTheObjectAndBadIndicesChangeNothing) {
    enginetest::LogCapture log;
    Runtime rt;
    auto* line = SceneObject::Create("Line")->AddComponent<LineRenderer>();
    line->useWorldSpace = false;
    line->SetPositions({{0, 0, 0}, {0, 0, 1}});
    line->GetTransform().SetPosition({5, 0, 0});
    EXPECT_EQ(line->WorldPositions()[1], Vector3(5, 0, 1));
    // With two points the last valid index is 1. The write is refused with an error and doesn't
    // grow the line; the read of the same index gives a zero vector and logs nothing, hence
    // exactly one error.
    line->SetPosition(2, {9, 9, 9});
    EXPECT_EQ(line->PositionCount(), 2);
    EXPECT_EQ(line->GetPosition(2), Vector3());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0],
              "LineRenderer 'Line': SetPosition index 2 is outside the 2 positions");
}

}  // namespace
