// The math the cameras, skinning and physics queries stand on: matrices (TRS, products,
// inverse, transpose), rotations between directions, planes and boxes met by rays, and the
// seeded random source.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/bounds.h"
#include "engine/matrix4x4.h"
#include "engine/plane.h"
#include "engine/quaternion.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace {

using engine::Bounds;
using engine::Matrix4x4;
using engine::Plane;
using engine::Quaternion;
using engine::Random;
using engine::RandomState;
using engine::Ray;
using engine::Vector3;
using engine::Vector4;

// Compares part by part with an absolute tolerance, since rotations built from sines and cosines
// seldom give exact zeros and ones.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), eps) << "at " << r << "," << c;
}

TEST(Matrix4x4Test, TrsScalesThenRotatesThenMoves) {
    const Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, Quaternion::AngleAxis(90, {0, 0, 1}), {2, 3, 1});
    // (1, 0, 0) scaled to (2, 0, 0), turned about z to (0, 2, 0), moved to (10, 2, 0).
    ExpectNear(m.MultiplyPoint3x4({1, 0, 0}), {10, 2, 0});
    // (0, 1, 0) is scaled to (0, 3, 0), turned to (-3, 0, 0) and moved to (7, 0, 0).
    ExpectNear(m.MultiplyPoint3x4({0, 1, 0}), {7, 0, 0});
    // A vector is a direction, so it is scaled and turned but not moved: (2, 0, 0) becomes (0, 2,
    // 0) without the 10.
    ExpectNear(m.MultiplyVector({1, 0, 0}), {0, 2, 0});
    ExpectNear(m.GetPosition(), {10, 0, 0});
    // Written down by hand, row by row.
    ExpectNear(m, Matrix4x4::FromRows({0, -3, 0, 10, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Matrix4x4Test, AProductAppliesTheRightFactorFirst) {
    const Matrix4x4 move = Matrix4x4::Translate({1, 0, 0});
    const Matrix4x4 turn = Matrix4x4::Rotate(Quaternion::AngleAxis(90, {0, 1, 0}));
    // The turn comes first and takes z to x: (0, 0, 1) becomes (1, 0, 0), then moves to (2, 0, 0).
    ExpectNear((move * turn).MultiplyPoint({0, 0, 1}), {2, 0, 0});
    // Now the move comes first: (1, 0, 1), whose x part the turn takes to -z and whose z part to
    // x, giving (1, 0, -1).
    ExpectNear((turn * move).MultiplyPoint({0, 0, 1}), {1, 0, -1});
    EXPECT_EQ(Matrix4x4::Identity() * move, move);
}

TEST(Matrix4x4Test, InverseUndoesEveryKindOfMatrix) {
    const Matrix4x4 cases[] = {
        Matrix4x4::Identity(),
        Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(30, 45, 60), {1, 1, 1}),
        Matrix4x4::TRS({-5, 0.5f, 9}, Quaternion::Euler(10, 200, 5), {2, 0.5f, 4}),
        Matrix4x4::Perspective(60, 16.0f / 9, 0.3f, 1000),
        Matrix4x4::Ortho(-4, 4, -3, 3, 0.1f, 100),
    };
    for (const Matrix4x4& m : cases) {
        // The product is checked in both orders. The projections are included because their last
        // row isn't 0, 0, 0, 1, so a shortcut that inverts only scale, turn and move would fail on
        // them.
        ExpectNear(m * m.Inverse(), Matrix4x4::Identity(), 1e-3f);
        ExpectNear(m.Inverse() * m, Matrix4x4::Identity(), 1e-3f);
    }
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24, 1e-5f);
    // A collapsed scale has no inverse: the zero matrix, not infinities.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4{});
}

TEST(Matrix4x4Test, TransposeSwapsRowsAndColumns) {
    const Matrix4x4 m =
        Matrix4x4::FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4x4 t = m.Transpose();
    // Row 0 of the transpose is column 0 of the source, every fourth number from 1. Column 3 is
    // the last source row.
    EXPECT_EQ(t.GetRow(0), (Vector4{1, 5, 9, 13}));
    EXPECT_EQ(t.GetColumn(3), (Vector4{13, 14, 15, 16}));
    EXPECT_EQ(t.Transpose(), m);
}

TEST(Matrix4x4Test, PerspectiveMapsTheNearAndFarPlanes) {
    // The view looks along -z, so depth 1 is z = -1. The near plane maps to -1 and the far plane
    // to 1. MultiplyPoint has to divide by w for this; MultiplyPoint3x4 would not do.
    const Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 10);
    ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
    ExpectNear(p.MultiplyPoint({0, 0, -10}), {0, 0, 1});
    // At 90 degrees the edge of the view at depth 2 is 2 to the side.
    ExpectNear(p.MultiplyPoint({2, -2, -2}), {1, -1, p.MultiplyPoint({0, 0, -2}).z});
}

TEST(TransformMatrixTest, LocalToWorldComposesTheParents) {
    engine::Runtime rt;
    auto* parent = engine::SceneObject::Create("P");
    auto* child = engine::SceneObject::Create("C");
    child->GetTransform().SetParent(&parent->GetTransform(), false);
    parent->GetTransform().SetLocalPosition({0, 5, 0});
    parent->GetTransform().SetLocalRotation(Quaternion::AngleAxis(90, {0, 1, 0}));
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetLocalPosition({0, 0, 1});
    const engine::Transform& t = child->GetTransform();
    // The matrix is compared with the transform's own answer, so both ways of composing the
    // parents must agree. Here the child's (0, 0, 1) is doubled, turned to (2, 0, 0) and raised to
    // (2, 5, 0).
    ExpectNear(t.LocalToWorldMatrix().MultiplyPoint3x4({0, 0, 0}), t.Position());
    ExpectNear(t.LocalToWorldMatrix().MultiplyPoint3x4({0, 0, 1}), t.TransformPoint({0, 0, 1}));
    ExpectNear(t.WorldToLocalMatrix().MultiplyPoint3x4(t.Position()), {0, 0, 0});
    ExpectNear(t.Forward(), {1, 0, 0});
    ExpectNear(t.Up(), {0, 1, 0});
    ExpectNear(t.Right(), {0, 0, -1});
}

TEST(QuaternionDirectionsTest, FromToAndLookRotationTurnTheAxes) {
    struct Case {
        Vector3 from, to;
    };
    // Includes the awkward pairs: opposite directions, where the cross product is zero and gives
    // no axis to turn about, and equal ones, which need no turn. One pair isn't of unit length, so
    // both ends are normalised before comparing.
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},
                          {{0, 0, 1}, {0, 0, -1}},
                          {{1, 2, 3}, {-3, 1, 0.5f}},
                          {{0, 1, 0}, {0, 1, 0}},
                          {{0, 1, 0}, {0, -1, 0}}};
    for (const Case& c : cases)
        ExpectNear(Quaternion::FromToRotation(c.from, c.to) * c.from.Normalized(),
                   c.to.Normalized());
    const Quaternion look = Quaternion::LookRotation({1, 0, 1});
    ExpectNear(look * Vector3{0, 0, 1}, Vector3{1, 0, 1}.Normalized());
    ExpectNear(look * Vector3{0, 1, 0}, {0, 1, 0});
    // Straight down is parallel to the up axis, which then can't fix the roll, so only the forward
    // direction is checked.
    ExpectNear(Quaternion::LookRotation({0, -1, 0}) * Vector3{0, 0, 1}, {0, -1, 0});
}

TEST(RayQueriesTest, PlanesAndBoxesReportWhereTheRayMeetsThem) {
    const Plane ground({0, 1, 0}, Vector3{0, 0, 0});
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 1}), enter));
    // The ray normalises its direction, so the result is a true distance: 10 down and 10 along z
    // make 10 * sqrt(2), about 14.14, and not the 10 steps of the raw direction.
    EXPECT_NEAR(enter, 10 * std::sqrt(2.0f), 1e-4f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter)) << "behind the origin";
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter)) << "parallel";
    // The distance is signed: negative on the side the normal points away from.
    EXPECT_NEAR(ground.GetDistanceToPoint({3, -2, 1}), -2, 1e-6f);

    const Bounds box = Bounds::FromMinMax({0, 0, 0}, {2, 2, 2});
    float d = 0;
    EXPECT_TRUE(box.IntersectRay(Ray({-3, 1, 1}, {1, 0, 0}), d));
    EXPECT_NEAR(d, 3, 1e-5f);
    EXPECT_TRUE(box.IntersectRay(Ray({1, 1, 1}, {0, 1, 0}), d));
    EXPECT_EQ(d, 0) << "from inside";
    // The ray runs along x at y = 3.5, above the top of the box at 2, so it never enters.
    EXPECT_FALSE(box.IntersectRay(Ray({-3, 3.5f, 1}, {1, 0, 0}), d));
    EXPECT_TRUE(box.Intersects(Bounds::FromMinMax({2, 2, 2}, {3, 3, 3}))) << "touching";
    EXPECT_FALSE(box.Intersects(Bounds::FromMinMax({2.1f, 0, 0}, {3, 1, 1})));
}

TEST(RandomTest, ASeedDecidesTheWholeSequence) {
    RandomState a(42), b(42), c(43);
    for (int i = 0; i < 100; ++i) {
        const float x = a.Value();
        EXPECT_EQ(x, b.Value());
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
    // A fresh state is made for 42 because a and b have already moved on, while c still stands at
    // its start.
    EXPECT_NE(RandomState(42).NextUInt(), c.NextUInt());

    engine::Runtime rt;
    Random::InitState(7);
    const float first = Random::Range(-1.0f, 1.0f);
    // Seeding again restarts the shared source, so the first draw repeats exactly.
    Random::InitState(7);
    EXPECT_EQ(Random::Range(-1.0f, 1.0f), first);
}

TEST(RandomTest, RangesStayInsideTheirLimits) {
    RandomState r(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // Four possible results and 2000 draws, so all of them should turn up in seen. The fixed
        // seed makes the outcome the same in every run.
        const int k = r.Range(3, 7);
        EXPECT_GE(k, 3);
        EXPECT_LT(k, 7) << "the upper end of an integer range never comes";
        seen.insert(k);
        const float f = r.Range(-0.3f, 0.3f);
        EXPECT_GE(f, -0.3f);
        EXPECT_LE(f, 0.3f);
        EXPECT_LE(r.InsideUnitSphere().Magnitude(), 1.0f + 1e-6f);
        EXPECT_NEAR(r.OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    // An empty integer range gives its lower end, and a reversed float range gives its first
    // argument.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(2.0f, 1.0f), 2.0f);
    // The width of this range is 2^32 - 1, which doesn't fit in an int, so computing it in signed
    // arithmetic would overflow.
    EXPECT_EQ(r.Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

TEST(RandomTest, PointsInsideTheSphereFillItEvenly) {
    RandomState r(9);
    int inner = 0;
    const int n = 20000;
    // With n = 20000 about 2500 points should count, and the tolerance of 0.01 allows 200 either
    // way. Drawing the radius evenly from 0 to 1 would crowd the centre and put half of the points
    // here.
    for (int i = 0; i < n; ++i)
        if (r.InsideUnitSphere().Magnitude() < 0.5f) ++inner;
    // The inner half-radius ball holds an eighth of the volume.
    EXPECT_NEAR(static_cast<double>(inner) / n, 0.125, 0.01);
}

}  // namespace
