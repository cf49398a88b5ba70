// Transforms: local and world values through parents, re-parenting with and without keeping
// the world placement, sibling order, path lookup and the active flag through the hierarchy.

#include "engine/transform.h"

#include <gtest/gtest.h>

#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"

namespace {

using engine::Quaternion;
using engine::Runtime;
using engine::Scene;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using enginetest::FixedClock;

// Compares each component by itself. Angles are compared with a wider tolerance, since they pass
// through trigonometric functions and back.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Members are destroyed in reverse order, so the runtime goes first, while the log capture and the
// journal that recorders point to still exist.
struct Transforms : ::testing::Test {
    enginetest::Journal j;
    enginetest::LogCapture log;
    Runtime rt{FixedClock()};
    // The parent is set without keeping the world placement, so a new child keeps its local
    // values. The pointer is borrowed; no test deletes it.
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) {
        auto* o = SceneObject::Create(name);
        if (parent) o->GetTransform().SetParent(&parent->GetTransform(), false);
        return o;
    }
};

TEST(QuaternionMath, EulerRoundTripsAndRotatesLikeTheEditor) {
    struct Case {
        Vector3 euler;
        Vector3 in, out;
    };
    // A quarter turn about y takes x to -z, which fixes the direction of rotation. Rows with a
    // zero vector test only the angles, and 350 shows that they come back between 0 and 360
    // instead of as -10.
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},    {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},     {{30, 45, 60}, {0, 0, 0}, {0, 0, 0}},
        {{350, 10, 200}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::Euler(c.euler);
        ExpectNear(q * c.in, c.out);
        ExpectNear(q.EulerAngles(), c.euler, 1e-2f);
    }
    // z first, then x, then y.
    Quaternion zxy =
        Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 0, 90);
    // Rotations are compared by the angle between them, because different Euler triples can
    // describe the same rotation.
    EXPECT_LT(Quaternion::Angle(zxy, Quaternion::Euler(90, 90, 90)), 1e-2f);
    // Gimbal lock still reproduces the rotation.
    Quaternion locked = Quaternion::Euler(90, 30, 20);
    // At x = 90 the y and z turns share an axis, so the angles read back may not be 90, 30, 20.
    // They only have to rebuild the same rotation.
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(locked.EulerAngles()), locked), 1e-2f);
}

TEST_F(Transforms, WorldValuesComposeThroughParents) {
    auto* p = Make("p");
    auto* c = Make("c", p);
    Transform& pt = p->GetTransform();
    Transform& ct = c->GetTransform();
    pt.SetLocalPosition({10, 0, 0});
    pt.SetLocalEulerAngles({0, 90, 0});
    pt.SetLocalScale({2, 2, 2});
    ct.SetLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), turns to
    // (0, 0, -2), and moves to (10, 0, -2).
    ExpectNear(ct.Position(), {10, 0, -2});
    ExpectNear(ct.LossyScale(), {2, 2, 2});
    ExpectNear(ct.EulerAngles(), {0, 90, 0});
    ExpectNear(pt.InverseTransformPoint(ct.Position()), {1, 0, 0});
    ct.SetPosition({10, 5, 0});
    // The way back from the world: (10, 5, 0) minus the parent's position is (0, 5, 0), the turn
    // about y leaves that alone, and halving gives 2.5.
    ExpectNear(ct.LocalPosition(), {0, 2.5f, 0});
    ct.SetRotation(Quaternion::Identity());
    // The local rotation has to undo the parent's 90 degrees, and -90 is reported as 270.
    ExpectNear(ct.LocalEulerAngles(), {0, 270, 0}, 1e-2f);
}

TEST_F(Transforms, SetParentKeepsWorldOrLocalPlacement) {
    auto* p = Make("p");
    p->GetTransform().SetPosition({5, 0, 0});
    p->GetTransform().SetLocalScale({2, 1, 1});
    auto* stays = Make("stays");
    stays->GetTransform().SetPosition({1, 1, 1});
    auto* local = Make("local");
    local->GetTransform().SetPosition({1, 1, 1});

    // Keeping the world placement rewrites the local values: x becomes (1 - 5) / 2 = -2, and the
    // local x scale has to halve to keep the world scale at 1.
    stays->GetTransform().SetParent(&p->GetTransform(), true);
    ExpectNear(stays->GetTransform().Position(), {1, 1, 1});
    ExpectNear(stays->GetTransform().LocalPosition(), {-2, 1, 1});
    ExpectNear(stays->GetTransform().LossyScale(), {1, 1, 1});
    // Here the local (1, 1, 1) is kept, so the object jumps to x = 5 + 1 × 2 = 7.
    local->GetTransform().SetParent(&p->GetTransform(), false);
    ExpectNear(local->GetTransform().Position(), {7, 1, 1});

    // Back to a root of the same scene.
    Scene* scene = p->GetScene();
    stays->GetTransform().SetParent(nullptr, true);
    EXPECT_EQ(stays->GetScene(), scene);
    EXPECT_EQ(stays->Parent(), nullptr);
    ExpectNear(stays->GetTransform().Position(), {1, 1, 1});
}

TEST_F(Transforms, SiblingOrderChildrenAndPaths) {
    auto* root = Make("root");
    auto* a = Make("a", root);
    auto* b = Make("b", root);
    auto* c = Make("c", root);
    auto* deep = Make("deep", b);
    Transform& rt_ = root->GetTransform();
    EXPECT_EQ(rt_.ChildCount(), 3u);
    EXPECT_EQ(rt_.GetChild(1), &b->GetTransform());
    EXPECT_EQ(rt_.GetChild(3), nullptr);
    // The order is now c, a, b, which puts a at index 1.
    c->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(rt_.GetChild(0), &c->GetTransform());
    EXPECT_EQ(a->GetTransform().GetSiblingIndex(), 1u);
    // An index past the end is clamped to the last place, giving c, b, a.
    a->GetTransform().SetSiblingIndex(99);
    EXPECT_EQ(rt_.GetChild(2), &a->GetTransform());
    EXPECT_EQ(rt_.Find("b/deep"), &deep->GetTransform());
    EXPECT_EQ(rt_.Find("b/none"), nullptr);
    // An empty path segment matches nothing; it isn't skipped.
    EXPECT_EQ(rt_.Find("b//deep"), nullptr);
    EXPECT_EQ(&deep->GetTransform().Root(), &rt_);
    EXPECT_TRUE(deep->GetTransform().IsChildOf(rt_));

    // Roots keep a sibling order in their scene too.
    auto* other = Make("other");
    Scene* scene = root->GetScene();
    EXPECT_EQ(scene->RootObjects().back(), other);
    other->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(scene->RootObjects().front(), other);
}

TEST_F(Transforms, ParentingIntoOwnSubtreeIsRefused) {
    auto* root = Make("root");
    auto* kid = Make("kid", root);
    // A refused call returns false, leaves the parent as it was and logs one error. An object
    // counts as part of its own subtree.
    EXPECT_FALSE(root->GetTransform().SetParent(&kid->GetTransform()));
    EXPECT_FALSE(root->GetTransform().SetParent(&root->GetTransform()));
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(Transforms, ReparentingUnderAnInactiveObjectDisablesAndBack) {
    auto* off = Make("off");
    off->SetActive(false);
    auto* on = Make("on");
    auto* mover = Make("mover");
    mover->AddComponent<enginetest::Recorder>(&j, "M");
    // Drops what adding the recorder wrote, so that the journal holds only the effects of the two
    // moves.
    j.clear();
    mover->GetTransform().SetParent(&off->GetTransform());
    EXPECT_FALSE(mover->ActiveInHierarchy());
    EXPECT_TRUE(mover->ActiveSelf());
    mover->GetTransform().SetParent(&on->GetTransform());
    EXPECT_TRUE(mover->ActiveInHierarchy());
    // The object's own flag stays true throughout; only the state inherited from the parents
    // changes, and each change calls its hook once.
    EXPECT_EQ(j, (enginetest::Journal{"M.OnDisable", "M.OnEnable"}));
    EXPECT_EQ(SceneObject::Find("on/mover"), mover);
}

TEST_F(Transforms, ComponentLookupsThroughTheHierarchy) {
    struct Mark : engine::Behaviour {};
    auto* root = Make("root");
    auto* mid = Make("mid", root);
    auto* leaf = Make("leaf", mid);
    auto* inLeaf = leaf->AddComponent<Mark>();
    auto* inRoot = root->AddComponent<Mark>();
    // Both searches begin with the object itself, so root finds its own component before the one
    // in leaf.
    EXPECT_EQ(root->GetComponentInChildren<Mark>(), inRoot);
    EXPECT_EQ(mid->GetComponentInChildren<Mark>(), inLeaf);
    EXPECT_EQ(leaf->GetComponentInParent<Mark>(), inLeaf);
    EXPECT_EQ(mid->GetComponentInParent<Mark>(), inRoot);
    EXPECT_EQ(root->GetComponentsInChildren<Mark>().size(), 2u);
    // Switching off mid also makes leaf inactive in the hierarchy, though leaf's own flag is still
    // set. Searches then leave it out unless true is passed.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Mark>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Mark>(true).size(), 2u);
    EXPECT_EQ(leaf->GetComponentInParent<Mark>(), inRoot)
        << "inactive objects on the way are skipped";
    EXPECT_EQ(leaf->GetComponentInParent<Mark>(true), inLeaf);
    EXPECT_EQ(inLeaf->GetComponentInParent<Mark>(true), inLeaf);
    EXPECT_TRUE(leaf->RemoveComponent<Mark>());
    // The lookup comes after a step, so the test doesn't depend on the component disappearing at
    // once.
    rt.Step();
    EXPECT_EQ(leaf->GetComponent<Mark>(), nullptr);
    EXPECT_FALSE(leaf->RemoveComponent<Mark>());
}

TEST(RectTransformLayout, SizeAndPositionFollowAnchorsAndParent) {
    Runtime rt(FixedClock());
    auto* canvas = SceneObject::Create("canvas", engine::TransformKind::Rect);
    // The cast is unchecked and relies on the object having been created with TransformKind::Rect.
    auto& c = static_cast<engine::RectTransform&>(canvas->GetTransform());
    c.SetSizeDelta({800, 600});
    auto* item = SceneObject::Create("item", engine::TransformKind::Rect);
    item->GetTransform().SetParent(&canvas->GetTransform(), false);
    auto& r = static_cast<engine::RectTransform&>(item->GetTransform());

    // Stretched with a 10 px margin all round.
    r.SetAnchorMin({0, 0});
    r.SetAnchorMax({1, 1});
    r.SetSizeDelta({-20, -20});
    // The size is the anchors' span of the parent plus the size delta: 800 - 20 = 780 and 600 - 20
    // = 580. The rectangle is measured from the pivot, here the middle, so it starts at (-390,
    // -290).
    EXPECT_EQ(r.Size(), engine::Vector2(780, 580));
    EXPECT_EQ(r.GetRect(), engine::Rect(-390, -290, 780, 580));
    EXPECT_EQ(r.LocalPosition(), Vector3(0, 0, 0));

    // Pinned to the top-left corner by its own top-left corner.
    r.SetAnchorMin({0, 1});
    r.SetAnchorMax({0, 1});
    r.SetPivot({0, 1});
    r.SetSizeDelta({100, 50});
    r.SetAnchoredPosition({10, -10});
    EXPECT_EQ(r.Size(), engine::Vector2(100, 50));
    // The canvas's top-left corner is at (-400, 300) from its middle, and the offset (10, -10)
    // leads to (-390, 290).
    EXPECT_EQ(r.LocalPosition(), Vector3(-390, 290, 0));
    // Setting the local position works backwards to the anchored one: exactly on the anchor gives
    // (0, 0). The z value is kept separately.
    r.SetLocalPosition({-400, 300, 5});
    EXPECT_EQ(r.AnchoredPosition(), engine::Vector2(0, 0));
    EXPECT_EQ(r.LocalPosition().z, 5);

    // Half the parent's width, however big the parent gets.
    r.SetAnchorMin({0, 0});
    r.SetAnchorMax({0.5f, 0});
    r.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 400);
    // The anchors already span half of 800, so a width of 400 needs no delta. With a parent 1000
    // wide the same values give 500.
    EXPECT_EQ(r.SizeDelta().x, 0);
    c.SetSizeDelta({1000, 600});
    EXPECT_EQ(r.Size().x, 500);
}

}  // namespace
