// Physics queries: rays against each collider shape (distance, point, normal; never from
// inside), layer masks and reach, nearest hit first; and trigger enter, stay and exit between a
// rigidbody and a trigger on the fixed steps.

#include "engine/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/rigidbody.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The shape stands at (0, 1, 0). When hits is false, distance and normal are not looked at.
struct ShapeCase {
    const char* name;
    std::function<Collider*(SceneObject&)> add;
    Ray ray;
    bool hits;
    float distance;
    Vector3 normal;
};

// Static because the collider keeps a pointer to the mesh, which therefore has to outlive the
// object. Each call fills in the same values again.
Mesh& GroundMesh() {
    static Mesh g("ground");
    g.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Two triangles sharing the diagonal from corner 0 to corner 2 make up the 10 by 10 square.
    g.triangles = {0, 1, 2, 0, 2, 3};
    return g;
}

class ShapeRayTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeRayTest, MeetsTheShapeWhereItIs) {
    Runtime rt;
    auto* o = SceneObject::Create("Shape");
    // Placed off the origin so that an answer given in the shape's local space would come out
    // wrong.
    o->GetTransform().SetPosition({0, 1, 0});
    GetParam().add(*o);
    RaycastHit hit;
    // No frame is stepped first: a query has to see colliders and transforms as they are now.
    const bool got = Physics::Raycast(GetParam().ray, hit, 100);
    ASSERT_EQ(got, GetParam().hits);
    if (!got) return;
    EXPECT_NEAR(hit.distance, GetParam().distance, 1e-4f);
    // The point is checked against the expected distance along the ray, so point and distance have
    // to agree.
    ExpectNear(hit.point, GetParam().ray.GetPoint(GetParam().distance));
    ExpectNear(hit.normal, GetParam().normal);
    EXPECT_EQ(&hit.collider->Owner(), o);
}

// Distances follow from the shapes' sizes. For the first row, a unit box centred on x 0 has its
// face at -0.5, and from -5 that is 4.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRayTest,
    ::testing::Values(
        ShapeCase{"BoxFromTheSide",
                  [](SceneObject& o) { return o.AddComponent<BoxCollider>(); },
                  Ray({-5, 1, 0}, {1, 0, 0}),
                  true,
                  4.5f,
                  {-1, 0, 0}},
        ShapeCase{"ScaledTurnedBox",
                  [](SceneObject& o) {
                      // Scaled to 4 along x and turned onto z, the box reaches to z -2, which is 8
                      // from -10. Without the turn the face would be at -0.5 and the distance 9.5.
                      o.GetTransform().SetLocalScale({4, 1, 1});
                      o.GetTransform().SetRotation(Quaternion::AngleAxis(90, {0, 1, 0}));
                      return o.AddComponent<BoxCollider>();
                  },
                  // Turned a quarter, the 4-unit side lies along z.
                  Ray({0, 1, -10}, {0, 0, 1}),
                  true,
                  8,
                  {0, 0, -1}},
        ShapeCase{"BoxMissed",
                  [](SceneObject& o) { return o.AddComponent<BoxCollider>(); },
                  Ray({-5, 3, 0}, {1, 0, 0}),
                  false,
                  0,
                  {}},
        ShapeCase{"NotFromInsideABox",
                  [](SceneObject& o) { return o.AddComponent<BoxCollider>(); },
                  Ray({0, 1, 0}, {1, 0, 0}),
                  false,
                  0,
                  {}},
        ShapeCase{"SphereFromAbove",
                  [](SceneObject& o) {
                      // The top is at 1 + 2 = 3, which is 7 below the ray's start at 10.
                      auto* s = o.AddComponent<SphereCollider>();
                      s->radius = 2;
                      return s;
                  },
                  Ray({0, 10, 0}, {0, -1, 0}),
                  true,
                  7,
                  {0, 1, 0}},
        ShapeCase{"CapsuleSide",
                  [](SceneObject& o) {
                      // Half the height is 2, less the cap's 0.5, so the straight part runs from y
                      // -0.5 to 2.5. The ray at y 2 meets that part and not a cap, hence the level
                      // normal.
                      auto* c = o.AddComponent<CapsuleCollider>();
                      c->radius = 0.5f;
                      c->height = 4;
                      return c;
                  },
                  Ray({-5, 2, 0}, {1, 0, 0}),
                  true,
                  4.5f,
                  {-1, 0, 0}},
        ShapeCase{"CapsuleCap",
                  [](SceneObject& o) {
                      auto* c = o.AddComponent<CapsuleCollider>();
                      c->radius = 0.5f;
                      c->height = 4;
                      return c;
                  },
                  // The height counts the caps: from the centre at y 1 it reaches to y 3.
                  Ray({0, 10, 0}, {0, -1, 0}),
                  true,
                  7,
                  {0, 1, 0}},
        ShapeCase{"MeshGround",
                  [](SceneObject& o) {
                      auto* m = o.AddComponent<MeshCollider>();
                      m->sharedMesh = &GroundMesh();
                      return m;
                  },
                  Ray({1, 5, 2}, {0, -1, 0}),
                  true,
                  4,
                  {0, 1, 0}},
        ShapeCase{"MeshGroundFromBelow",
                  [](SceneObject& o) {
                      // The mesh lies at y 1, so from -5 the distance is 6. A mesh is hit from
                      // both sides, and the normal turns to face the ray, here downwards.
                      auto* m = o.AddComponent<MeshCollider>();
                      m->sharedMesh = &GroundMesh();
                      return m;
                  },
                  Ray({1, -5, 2}, {0, 1, 0}),
                  true,
                  6,
                  {0, -1, 0}}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST(RaycastTest, TheNearestHitOnTheAskedLayersWithinReachComesFirst) {
    Runtime rt;
    auto wall = [](const char* name, float x, int layer) {
        auto* o = SceneObject::Create(name);
        o->SetLayer(layer);
        o->GetTransform().SetPosition({x, 0, 0});
        return o->AddComponent<BoxCollider>();
    };
    // Created out of order of distance, so the expected list shows sorting and not the order of
    // creation.
    wall("Far", 20, 8);
    wall("Near", 10, 0);
    wall("Mid", 15, 8);
    BoxCollider* off = wall("Off", 5, 8);
    // At x 5 this would be the nearest hit on layer 8; a disabled collider must not be seen.
    off->SetEnabled(false);
    const Ray ray({0, 0, 0}, {1, 0, 0});
    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.collider->Name());
        return out;
    };
    EXPECT_EQ(names(Physics::RaycastAll(ray, 100, Physics::kAllLayers)),
              (std::vector<std::string>{"Near", "Mid", "Far"}));
    RaycastHit hit;
    // The mask has one bit per layer. With bit 8 alone, Near on layer 0 is passed over although it
    // is closer. Mid's face is at 15 - 0.5 = 14.5, which is why a reach of 14 falls short below.
    ASSERT_TRUE(Physics::Raycast(ray, hit, 1000, 1 << 8));
    EXPECT_EQ(hit.collider->Name(), "Mid");
    EXPECT_NEAR(hit.distance, 14.5f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 14, 1 << 8)) << "out of reach";
    EXPECT_FALSE(Physics::Raycast(ray, hit, 1000, 1 << 3));
}

// Writes what it hears.
class Ear : public Behaviour, public TriggerListener {
  public:
    void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.Name()); }
    void OnTriggerStay(Collider& other) override { heard.push_back("stay " + other.Name()); }
    void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.Name()); }
    std::vector<std::string> heard;
};

TEST(TriggerTest, ABodyEntersStaysInAndLeavesATrigger) {
    // Fixed steps of 0.02 s, one per frame of 0.02 s.
    Runtime rt{enginetest::FixedClock(0.02)};
    auto* zone = SceneObject::Create("Zone");
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    // Both objects get an Ear, because each side of a pair is told about the other.
    auto* zoneEar = zone->AddComponent<Ear>();
    auto* body = SceneObject::Create("Body");
    body->AddComponent<Rigidbody>();
    body->AddComponent<SphereCollider>();
    auto* bodyEar = body->AddComponent<Ear>();
    auto* wall = SceneObject::Create("Wall");  // no rigidbody: never pairs with the zone
    // Stands in the same place as the zone, so if it paired, the zone's Ear would hear of it in
    // the very first step.
    wall->AddComponent<BoxCollider>();
    body->GetTransform().SetPosition({5, 0, 0});
    rt.Step();
    EXPECT_TRUE(zoneEar->heard.empty());
    body->GetTransform().SetPosition({0.5f, 0, 0});
    // The first step with an overlap gives enter alone, the second gives stay; the two do not come
    // together.
    rt.Step();
    rt.Step();
    body->GetTransform().SetPosition({5, 0, 0});
    rt.Step();
    // A further step apart must add nothing: exit is told once.
    rt.Step();
    EXPECT_EQ(zoneEar->heard, (std::vector<std::string>{"enter Body", "stay Body", "exit Body"}));
    EXPECT_EQ(bodyEar->heard, (std::vector<std::string>{"enter Zone", "stay Zone", "exit Zone"}));

    // Turning the trigger off while the body is inside counts as leaving.
    body->GetTransform().SetPosition({0, 0, 0});
    rt.Step();
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    rt.Step();
    EXPECT_EQ(zoneEar->heard.back(), "exit Body");
    // A destroyed collider is dropped without a word.
    zone->GetComponent<BoxCollider>()->SetEnabled(true);
    rt.Step();
    EXPECT_EQ(zoneEar->heard.back(), "enter Body");
    // Counted after the body has entered again, so an exit caused by the destruction would show up
    // as one more entry.
    const std::size_t before = bodyEar->heard.size();
    // This destroys the zone's Ear as well, so zoneEar must not be used from here on; only the
    // body's side is checked.
    Object::DestroyImmediate(zone);
    rt.Step();
    EXPECT_EQ(bodyEar->heard.size(), before);
}

}  // namespace
