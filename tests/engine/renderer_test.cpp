// Renderers: own copies of shared materials, property blocks, vector arrays, baked lightmaps
// (and an index outside the list), skinned meshes posed by their bones, the mesh file's bind
// poses and bone weights, and scene fields that name assets of the loaded bundles.

#include "engine/renderer.h"

#include <gtest/gtest.h>

#include "bundle_test_util.h"
#include "engine/camera.h"
#include "engine/lightmap_settings.h"
#include "engine/mesh_filter.h"
#include "engine/mesh_renderer.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine_test_util.h"

namespace {

using namespace engine;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Gives each test a fresh runtime, one mesh and one shared material. Members are built in
// declaration order and destroyed in reverse, so `log` exists before the runtime starts and
// outlives it.
class RendererTest : public ::testing::Test {
  protected:
    RendererTest() : shared("Fog", "Custom/Fog") {
        quad.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        quad.triangles = {0, 1, 2};
        shared.SetColor("_Color", {1, 1, 1, 1});
    }
    // Builds a scene object that draws `quad` with `shared` and returns its renderer. Renderers
    // from several calls point at the same fixture material.
    MeshRenderer* Make(const char* name) {
        auto* o = SceneObject::Create(name);
        o->AddComponent<MeshFilter>()->sharedMesh = &quad;
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(&shared);
        return r;
    }
    enginetest::LogCapture log;
    Runtime rt{enginetest::FixedClock()};
    Mesh quad{"quad"};
    Material shared;
};

TEST_F(RendererTest, TheOwnMaterialIsOneCopyThatLeavesTheSharedOneAlone) {
    MeshRenderer* r = Make("Plane");
    // The first call clones the shared material and puts the clone in the renderer's slot; later
    // calls return that clone.
    Material* own = r->GetMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_EQ(own->Name(), "Fog (Instance)");
    EXPECT_EQ(r->GetMaterial(), own) << "made once";
    EXPECT_EQ(r->SharedMaterial(), own) << "the copy stands in the slot";
    own->SetColor("_Color", {0, 0, 0, 1});
    EXPECT_EQ(shared.GetColor("_Color"), Color(1, 1, 1, 1));
    own->SetVectorArray("BonePalette", {{1, 2, 3, 4}, {5, 6, 7, 8}});
    EXPECT_EQ(own->GetVectorArray("BonePalette").size(), 2u);
    EXPECT_TRUE(own->HasProperty("BonePalette"));

    // A Handle tests false once its object is destroyed, so it can be checked after `own` has
    // become a dangling pointer.
    Handle<Material> kept(own);
    Object::DestroyImmediate(&r->Owner());
    rt.Step();
    EXPECT_FALSE(kept) << "the copy goes with its renderer";
    EXPECT_TRUE(shared.IsAlive());
}

TEST_F(RendererTest, APropertyBlockTravelsWithTheDrawItemNotTheMaterial) {
    MeshRenderer* r = Make("Instance");
    auto* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
    cam->GetTransform().SetPosition({0, 0, -5});
    MaterialPropertyBlock block;
    block.SetMatrix("_WorldTransform", Matrix4x4::Translate({1, 2, 3}));
    r->SetPropertyBlock(block);
    // The step renders the camera, which fills LastDrawItems; the camera stands five units back on
    // z, with the mesh at the origin in view.
    rt.Step();
    ASSERT_EQ(cam->LastDrawItems().size(), 1u);
    const DrawItem& item = cam->LastDrawItems().front();
    // Still the shared material: setting a block makes no copy, so the per-renderer matrix has to
    // be read from the item's properties.
    EXPECT_EQ(item.material, &shared);
    ASSERT_NE(item.properties, nullptr);
    EXPECT_EQ(item.properties->GetMatrix("_WorldTransform").GetPosition(), Vector3(1, 2, 3));
    EXPECT_FALSE(shared.HasProperty("_WorldTransform"));
    MaterialPropertyBlock out;
    r->GetPropertyBlock(out);
    EXPECT_TRUE(out.HasMatrix("_WorldTransform"));
}

TEST_F(RendererTest, ALightmapIndexOutsideTheListDrawsWithoutOneAndSaysSoOnce) {
    Texture2D baked("baked", 2, 2);
    LightmapSettings::SetLightmaps({LightmapData{&baked, {}}});
    MeshRenderer* lit = Make("Lit");
    lit->lightmapIndex = 0;
    lit->lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0};
    MeshRenderer* lost = Make("Lost");
    lost->lightmapIndex = 3;
    auto* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
    cam->GetTransform().SetPosition({0, 0, -5});
    rt.Step();
    // The second frame meets the same bad index again; the single warning expected below shows
    // that it is reported once and not per frame.
    rt.Step();
    ASSERT_EQ(cam->LastDrawItems().size(), 2u);
    for (const DrawItem& i : cam->LastDrawItems()) {
        if (i.renderer == lit) {
            EXPECT_EQ(i.lightmap, &baked);
            EXPECT_EQ(i.lightmapScaleOffset, (Vector4{0.5f, 0.5f, 0.25f, 0}));
        } else {
            EXPECT_EQ(i.lightmap, nullptr);
        }
    }
    const auto warnings = log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0],
        "Renderer 'Lost': lightmap index 3 is outside the 1 lightmaps; drawn without a lightmap");
}

// A two-bone arm: bone 0 at the origin, bone 1 one unit up; the vertex at (0, 2, 0) follows
// bone 1 alone.
class SkinnedTest : public RendererTest {
  protected:
    SkinnedTest() {
        arm.vertices = {{0, 0, 0}, {0, 2, 0}};
        // Four bone indices, then their four weights: vertex 0 follows bone 0 with weight 1,
        // vertex 1 follows bone 1.
        arm.boneWeights = {BoneWeight{0, 0, 0, 0, 1, 0, 0, 0}, BoneWeight{1, 0, 0, 0, 1, 0, 0, 0}};
        // A bind pose takes a mesh position into the bone's own space. For bone 1 that subtracts
        // its height, so (0, 2, 0) becomes (0, 1, 0), one unit above the joint.
        arm.bindposes = {Matrix4x4::Identity(), Matrix4x4::Translate({0, -1, 0})};
        root = SceneObject::Create("Root");
        auto* b0 = SceneObject::Create("Bone0");
        auto* b1 = SceneObject::Create("Bone1");
        b0->GetTransform().SetParent(&root->GetTransform(), false);
        b1->GetTransform().SetParent(&b0->GetTransform(), false);
        b1->GetTransform().SetLocalPosition({0, 1, 0});
        smr = root->AddComponent<SkinnedMeshRenderer>();
        smr->sharedMesh = &arm;
        smr->bones = {&b0->GetTransform(), &b1->GetTransform()};
        bone1 = &b1->GetTransform();
    }
    Mesh arm{"arm"};
    SceneObject* root = nullptr;
    SkinnedMeshRenderer* smr = nullptr;
    Transform* bone1 = nullptr;
};

// At rest each bone's transform undoes its bind pose: bone 1 stands at +1 and its bind pose shifts
// by -1, which multiplies to the identity.
TEST_F(SkinnedTest, TheBindPoseLeavesTheMeshAsModelled) {
    for (const Matrix4x4& m : smr->SkinningMatrices()) EXPECT_TRUE(m.IsIdentity());
    const auto baked = smr->BakeVertices();
    ExpectNear(baked[1], {0, 2, 0});
}

TEST_F(SkinnedTest, ABoneTurnedAQuarterCarriesItsVertexRound) {
    bone1->SetLocalRotation(Quaternion::AngleAxis(90, {0, 0, 1}));
    // (0, 2, 0) is one unit above bone 1's joint at (0, 1, 0); a quarter turn about z puts it
    // one unit to the joint's left.
    ExpectNear(smr->BakeVertices()[1], {-1, 1, 0});
    ExpectNear(smr->BakeVertices()[0], {0, 0, 0});
    // Baked vertices come out in world space: moving the root by 10 carries both bones along, and
    // (-1, 1, 0) becomes (9, 1, 0).
    root->GetTransform().SetPosition({10, 0, 0});
    ExpectNear(smr->BakeVertices()[1], {9, 1, 0});
}

// Vertex 1 is weighted to bone 1, which is gone after pop_back. SkinningMatrices then returns an
// empty list and explains why in `fault`, and BakeVertices falls back to the vertices as modelled.
TEST_F(SkinnedTest, WeightsNamingMissingBonesCannotPoseTheMesh) {
    smr->bones.pop_back();
    std::string fault;
    EXPECT_TRUE(smr->SkinningMatrices(&fault).empty());
    EXPECT_EQ(fault, "bone index 1 is outside the 1 bones");
    smr->bones.clear();
    EXPECT_TRUE(smr->SkinningMatrices(&fault).empty());
    EXPECT_EQ(fault, "no bones");
    ExpectNear(smr->BakeVertices()[1], {0, 2, 0});  // unposed
}

// Matrices are listed row by row, so the -1 in the eighth place is the y translation. Bone weights
// are pairs of bone and weight: [0, 0.25, 1, 0.75] fills two of the four slots and leaves the
// others zero.
TEST(MeshFileTest, ReadsBindPosesAndBoneWeights) {
    auto m = Mesh::Parse("arm", R"({"vertices": [[0,0,0],[0,2,0]],
        "bindposes": [[1,0,0,0, 0,1,0,-1, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]],
        "boneWeights": [[0, 1], [0, 0.25, 1, 0.75]]})",
                         "arm.json");
    ASSERT_TRUE(m.IsOk()) << m.Error();
    EXPECT_EQ((*m)->bindposes[0].GetPosition(), Vector3(0, -1, 0));
    EXPECT_EQ((*m)->boneWeights[1], (BoneWeight{0, 1, 0, 0, 0.25f, 0.75f, 0, 0}));

    // One bind pose allows only bone index 0, so 3 fails the parse, and the message names the file
    // and the entry.
    auto bad = Mesh::Parse(
        "arm", R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]],
        "boneWeights": [[3, 1]]})",
        "arm.json");
    ASSERT_FALSE(bad.IsOk());
    EXPECT_EQ(bad.Error(), "arm.json: boneWeights[0]: bone 3 is not one of the 1 bind poses");
}

class AssetFieldTest : public bundletest::BundleFixture {
  protected:
    // A component with a single asset handle and a list of them. Describe ties the field names
    // used in JSON to the members, under the type name AssetHolder.
    struct Holder : Component {
        Handle<Texture2D> tex;
        std::vector<Handle<Material>> mats;
        template <class D>
        static void Describe(D& d) {
            d.Name("AssetHolder").Base(kClass<Component>);
            d.Field("tex", &Holder::tex);
            d.Field("mats", &Holder::mats);
        }
    };
    Runtime rt{enginetest::FixedClock()};
};

TEST_F(AssetFieldTest, SceneFieldsNameAssetsOfTheLoadedBundles) {
    // Must come before the template is instantiated, since the JSON names the component only by
    // its registered type; the bundle likewise has to be loaded by then.
    ComponentRegistry::Instance().Describe<Holder>();
    BundleWriter w("fx.bundle");
    w.Add("brush", "texture", bundletest::Png(2, 2));
    w.Add("glow", "material", std::string_view(R"({"shader":"Particles/Additive"})"));
    ASSERT_NE(AssetBundle::LoadFromFile(WriteBundle("fx.bundle", w).string()), nullptr);

    auto ok = ObjectTemplate::Parse(R"({"name": "Fx", "components": [{"type": "AssetHolder",
        "fields": {"tex": {"$asset": "brush"}, "mats": [{"$asset": "glow"}, null]}}]})",
                                    "Fx.json");
    ASSERT_TRUE(ok.IsOk()) << ok.Error();
    SceneObject* fx = Object::Instantiate(**ok);
    ASSERT_NE(fx, nullptr);
    auto* h = fx->GetComponent<Holder>();
    ASSERT_NE(h->tex.Get(), nullptr);
    EXPECT_EQ(h->tex->Width(), 2);
    // The null entry keeps its place in the list as an empty handle, so the size is 2.
    ASSERT_EQ(h->mats.size(), 2u);
    EXPECT_EQ(h->mats[0]->Shader(), "Particles/Additive");
    EXPECT_EQ(h->mats[1].Get(), nullptr);
    // A copy of the live object keeps the same assets.
    SceneObject* copy = Object::Instantiate(*fx);
    EXPECT_EQ(copy->GetComponent<Holder>()->tex.Get(), h->tex.Get());

    enginetest::LogCapture log;
    // The three failures are a name in no bundle, a name that exists but is a material where a
    // texture is wanted, and a reference that isn't a string.
    for (const char* field : {R"({"tex": {"$asset": "nothing"}})", R"({"tex": {"$asset": "glow"}})",
                              R"({"tex": {"$asset": 3}})"}) {
        auto t = ObjectTemplate::Parse(
            std::string(R"({"name": "Bad", "components": [{"type": "AssetHolder", "fields": )") +
                field + "}]}",
            "Bad.json");
        // Parsing succeeds because asset names are resolved only on Instantiate, which then
        // returns null and logs one error.
        ASSERT_TRUE(t.IsOk());
        EXPECT_EQ(Object::Instantiate(**t), nullptr) << field;
    }
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("asset \"nothing\" of type Texture2D is in no loaded bundle"),
              std::string::npos)
        << errors[0];
}

}  // namespace
