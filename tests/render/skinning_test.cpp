// GPU skinning: the driver's bone palette "BonePalette" (three rows per bone, relative to the
// driver) checked against matrices worked out by hand, a vertex carried round by a turned bone,
// instances that differ only by their "_WorldTransform", and skeletons that cannot fill a
// palette.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/skinned_mesh_renderer.h"
#include "render/skinning/gpu_animation.h"
#include "render/skinning/gpu_skinning.h"
#include "render_test_util.h"

namespace {

using namespace engine;
using shell::GpuAnimation;
using shell::GpuSkinning;

// A vertex skinned by one bone's three palette rows, as the vertex shader does it.
Vector3 Skin(const std::vector<Vector4>& palette, int bone, Vector3 v) {
    const Vector4 p(v, 1);
    return {Vector4::Dot(palette[static_cast<std::size_t>(3 * bone)], p),
            Vector4::Dot(palette[static_cast<std::size_t>(3 * bone + 1)], p),
            Vector4::Dot(palette[static_cast<std::size_t>(3 * bone + 2)], p)};
}

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A driver with a chain of `count` bones, each one unit above its parent, modelled in that pose
// (bind pose k: the inverse of bone k's place relative to the driver).
class SkinningTest : public rendertest::RenderFixture {
  protected:
    SkinningTest() : palette("Crowd", "Custom/GpuSkinning") {}

    GpuAnimation* MakeDriver(int count) {
        driver = SceneObject::Create("Driver");
        driver->SetActive(false);
        auto* model = SceneObject::Create("Model");
        model->GetTransform().SetParent(&driver->GetTransform(), false);
        smr = model->AddComponent<SkinnedMeshRenderer>();
        mesh.vertices = {{0, 0, 0}};
        Transform* parent = &driver->GetTransform();
        for (int k = 0; k < count; ++k) {
            auto* b = SceneObject::Create("Bone" + std::to_string(k));
            b->GetTransform().SetParent(parent, false);
            b->GetTransform().SetLocalPosition({0, k == 0 ? 0.0f : 1.0f, 0});
            smr->bones.emplace_back(&b->GetTransform());
            mesh.bindposes.push_back(Matrix4x4::Translate({0, -static_cast<float>(k), 0}));
            parent = &b->GetTransform();
        }
        smr->sharedMesh = &mesh;
        auto* a = driver->AddComponent<GpuAnimation>();
        a->material = &palette;
        driver->SetActive(true);
        return a;
    }
    Transform& Bone(int k) { return *smr->bones[static_cast<std::size_t>(k)].Get(); }
    const std::vector<Vector4>& Palette() const { return palette.GetVectorArray("BonePalette"); }

    Material palette;
    Mesh mesh{"crowd"};
    SceneObject* driver = nullptr;
    SkinnedMeshRenderer* smr = nullptr;
};

TEST_F(SkinningTest, TheBindPoseAtTheIdentityGivesIdentityRows) {
    GpuAnimation* a = MakeDriver(20);
    Frames(1);
    ASSERT_EQ(Palette().size(), 60u);
    EXPECT_FALSE(smr->Enabled()) << "the driver hides its own skinned renderer";
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(Palette()[3 * k], (Vector4{1, 0, 0, 0})) << "bone " << k;
        EXPECT_EQ(Palette()[3 * k + 1], (Vector4{0, 1, 0, 0})) << "bone " << k;
        EXPECT_EQ(Palette()[3 * k + 2], (Vector4{0, 0, 1, 0})) << "bone " << k;
    }
    EXPECT_EQ(a->bonePaletteNew, Palette());
}

TEST_F(SkinningTest, RowsAreTheUpperPartOfTheSkinningMatrixWorkedOutByHand) {
    MakeDriver(2);
    Frames(1);
    // Bone 1 moved 2 along x from its joint and doubled: T(2, 1, 0) S(2) T(0, −1, 0) sends p to
    // 2p + (2, −1, 0).
    Bone(1).SetLocalPosition({2, 1, 0});
    Bone(1).SetLocalScale({2, 2, 2});
    Frames(1);
    EXPECT_EQ(Palette()[3], (Vector4{2, 0, 0, 2}));
    EXPECT_EQ(Palette()[4], (Vector4{0, 2, 0, -1}));
    EXPECT_EQ(Palette()[5], (Vector4{0, 0, 2, 0}));
    EXPECT_EQ(Palette()[0], (Vector4{1, 0, 0, 0})) << "bone 0 did not move";
}

TEST_F(SkinningTest, ABoneTurnedAQuarterCarriesItsVertexRound) {
    MakeDriver(3);
    Frames(1);
    // (0, 2, 0) hangs on bone 1 (its joint at (0, 1, 0)); a quarter turn about z puts it one to
    // the left of the joint, and bone 2's vertex (0, 3, 0) two to the left.
    Bone(1).SetLocalRotation(Quaternion::AngleAxis(90, {0, 0, 1}));
    Frames(1);
    ExpectNear(Skin(Palette(), 1, {0, 2, 0}), {-1, 1, 0});
    ExpectNear(Skin(Palette(), 2, {0, 3, 0}), {-2, 1, 0});
    ExpectNear(Skin(Palette(), 0, {0, 2, 0}), {0, 2, 0});
    // Relative to the driver: moving and turning the driver changes nothing.
    const auto before = Palette();
    driver->GetTransform().SetPosition({50, 0, -3});
    driver->GetTransform().SetRotation(Quaternion::Euler(0, 70, 0));
    Frames(1);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(Palette()[i].x, before[i].x, 1e-4f);
        EXPECT_NEAR(Palette()[i].w, before[i].w, 1e-4f);
    }
}

TEST_F(SkinningTest, TheWalkDownTheSkeletonMatchesEachBonesOwnChain) {
    GpuAnimation* a = MakeDriver(12);
    Frames(1);
    for (int k = 0; k < 12; ++k) {
        Bone(k).SetLocalRotation(Quaternion::Euler(7.0f * k, 13.0f * k, -5.0f * k));
        Bone(k).SetLocalScale({1 + 0.05f * k, 1, 1 - 0.03f * k});
    }
    driver->GetTransform().SetPosition({3, 4, 5});
    Frames(1);
    for (int k = 0; k < 12; ++k) {
        const Matrix4x4 m = a->SkinningMatrix(static_cast<std::size_t>(k));
        for (int row = 0; row < 3; ++row) {
            const Vector4 got = Palette()[static_cast<std::size_t>(3 * k + row)];
            const Vector4 want = m.GetRow(row);
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
            EXPECT_NEAR(got.w, want.w, 1e-3f);
        }
    }
}

TEST_F(SkinningTest, InstancesDrawTheDriversMaterialAndDifferOnlyByTheirPlacement) {
    MakeDriver(3);
    auto* inst = SceneObject::Create("Soldier");
    inst->AddComponent<MeshFilter>();
    auto* own = SceneObject::Create("Rig");
    own->GetTransform().SetParent(&inst->GetTransform(), false);
    auto* ownSmr = own->AddComponent<SkinnedMeshRenderer>();
    auto* s = inst->AddComponent<GpuSkinning>();
    s->gpuAnimation = driver->GetComponent<GpuAnimation>();
    Frames(1);
    MeshRenderer* r = s->meshRenderer.Get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SharedMaterial(), &palette);
    EXPECT_FALSE(ownSmr->Enabled());
    inst->GetTransform().SetPosition({7, 0, 1});
    const auto before = Palette();
    Frames(1);
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    EXPECT_EQ(block.GetMatrix("_WorldTransform").GetPosition(), Vector3(7, 0, 1));
    EXPECT_EQ(Palette(), before);
    EXPECT_FALSE(palette.HasProperty("_WorldTransform"));
}

TEST_F(SkinningTest, ASkeletonWithoutBonesWritesNoPaletteAndSaysSo) {
    MakeDriver(0);
    Frames(3);
    EXPECT_TRUE(Palette().empty());
    const auto warnings = log.Of(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "GpuAnimation 'Driver': the skeleton has no bones; no palette is written");
}

TEST_F(SkinningTest, ASkeletonAboveTheCapKeepsItsFirstBonesAndSaysSoOnce) {
    constexpr int kBones = GpuAnimation::kMaxBones + 1;
    GpuAnimation* a = MakeDriver(kBones);
    Frames(3);
    EXPECT_EQ(a->bones.size(), 128u);
    ASSERT_EQ(Palette().size(), 3u * 128u);
    const auto warnings = log.Of(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "GpuAnimation 'Driver': the skeleton has 129 bones; the palette holds the first 128");
    // The last bone kept is still posed; the one cut off moves nothing.
    Bone(127).SetLocalScale({2, 2, 2});
    Bone(128).SetLocalPosition({5, 5, 5});
    Frames(1);
    EXPECT_EQ(Palette()[3 * 127], (Vector4{2, 0, 0, 0}));
    EXPECT_EQ(Palette()[3 * 127 + 1], (Vector4{0, 2, 0, -127}));
    EXPECT_EQ(Palette()[3 * 126 + 1], (Vector4{0, 1, 0, 0}));
    EXPECT_EQ(Palette().size(), 3u * 128u);
}

TEST_F(SkinningTest, AWeightNamingABoneOutsideThePaletteIsReportedOnce) {
    mesh.boneWeights = {BoneWeight{5, 0, 0, 0, 1, 0, 0, 0}};
    MakeDriver(2);
    Frames(3);
    EXPECT_EQ(Palette().size(), 6u) << "the bones there are still pose";
    const auto warnings = log.Of(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "GpuAnimation 'Driver': the mesh names bone 5, outside the palette of 2 bones");
}

TEST_F(SkinningTest, BonesWithoutBindPosesUseTheIdentity) {
    MakeDriver(3);
    mesh.bindposes.resize(1);
    Frames(1);
    ASSERT_EQ(Palette().size(), 9u);
    // Bone 2 stands at (0, 2, 0) relative to the driver.
    EXPECT_EQ(Palette()[6 + 1], (Vector4{0, 1, 0, 2}));
    EXPECT_EQ(log.Of(LogType::Warning).size(), 1u);
}

}  // namespace
