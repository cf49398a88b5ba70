// The 3D picture on a 64 × 32 screen: textured quads through perspective and orthographic
// cameras on the pixels they must cover (perspective-correct), render-queue order against the
// depth buffer, a transparent particle over and behind an opaque mesh, the fog plane's blend,
// a line strip, a triangle crossing the near plane, skinned meshes posed on the CPU and by a
// bone palette, and the frame: cameras by depth in their rectangles, culling masks, clear
// flags, image effects and the UI on top.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/gui.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/particle_system_renderer.h"
#include "engine/raster/screen_capture.h"
#include "engine/raster/world_rasterizer.h"
#include "engine/render_hooks.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/shader.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/texture2d.h"
#include "engine_test_util.h"
#include "raster_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using rastertest::At;
using rastertest::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// The vertical field of view at which a camera 10 units away sees 16 units of height, as an
// orthographic camera of size 8 does: the same quad lands on the same pixels through both.
const float kFov = 2 * std::atan(0.8f) / Quaternion::kDegToRad;

class WorldPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "pkg");
        AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.logToFile = false;
        app_ = std::make_unique<App>(o);
        app_->Screen().SetResolution(64, 32);
        rt_ = std::make_unique<Runtime>(enginetest::FixedClock());
    }

    // 10 units in front of the origin, looking along +z, seeing 16 units of height there.
    Camera* MakeCamera(bool ortho, Color background = {0, 0, 0, 1}) {
        auto* o = SceneObject::Create("Camera");
        o->GetTransform().SetPosition({0, 0, -10});
        auto* c = o->AddComponent<Camera>();
        c->orthographic = ortho;
        c->orthographicSize = 8;
        c->fieldOfView = kFov;
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }

    Texture2D* MakeTexture(int w, int h, const std::vector<Color>& rowsFromTop) {
        auto t = std::make_unique<Texture2D>("tex", w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t->SetPixel(x, y, rowsFromTop[static_cast<std::size_t>(y * w + x)]);
        t->filterMode = FilterMode::Point;
        textures_.push_back(std::move(t));
        return textures_.back().get();
    }

    Material* MakeMaterial(int queue, Texture2D* texture = nullptr, Color color = Color::White()) {
        materials_.push_back(std::make_unique<Material>("mat"));
        Material* m = materials_.back().get();
        m->renderQueue = queue;
        m->SetColor("_Color", color);
        if (texture) m->SetTexture("_MainTex", texture);
        return m;
    }

    Mesh* MakeMesh(std::vector<Vector3> vertices, std::vector<Vector2> uv, std::vector<int> tris) {
        meshes_.push_back(std::make_unique<Mesh>("mesh"));
        Mesh* m = meshes_.back().get();
        m->vertices = std::move(vertices);
        m->uv = std::move(uv);
        m->triangles = std::move(tris);
        return m;
    }

    // An upright w × h quad in the object's xy plane, uv 0..1 from its bottom-left corner.
    Mesh* QuadMesh(float w, float h) {
        return MakeMesh(
            {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}},
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 2, 3, 0});
    }

    MeshRenderer* Place(Mesh* mesh, Material* material, Vector3 position, int layer = 0) {
        auto* o = SceneObject::Create("Thing");
        o->SetLayer(layer);
        o->GetTransform().SetPosition(position);
        o->AddComponent<MeshFilter>()->sharedMesh = Handle<Mesh>(mesh);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(material);
        return r;
    }

    std::unique_ptr<Texture2D> Shot() { return ScreenCapture::Render(*rt_, 64, 32); }

    std::vector<std::unique_ptr<Texture2D>> textures_;
    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<std::unique_ptr<Mesh>> meshes_;
    testsupport::TempDir dir_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Runtime> rt_;
};

class TexturedQuadTest : public WorldPictureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TexturedQuadTest, LandsOnItsPixelsWithTheTextureUpright) {
    MakeCamera(GetParam());
    // Texture rows run from the top: red and green above, blue and white below.
    Texture2D* tex =
        MakeTexture(2, 2, {Color::Red(), Color::Green(), {0, 0, 1, 1}, Color::White()});
    // 8 × 4 units at the origin: 2 pixels a unit, columns 24..39 and rows 12..19.
    Place(QuadMesh(8, 4), MakeMaterial(2000, tex), {0, 0, 0});
    const auto shot = Shot();
    EXPECT_EQ(At(*shot, 24, 12), kBlue);
    EXPECT_EQ(At(*shot, 31, 15), kBlue);
    EXPECT_EQ(At(*shot, 32, 15), kWhite);
    EXPECT_EQ(At(*shot, 39, 12), kWhite);
    EXPECT_EQ(At(*shot, 24, 19), kRed);
    EXPECT_EQ(At(*shot, 31, 16), kRed);
    EXPECT_EQ(At(*shot, 39, 19), kGreen);
    for (auto [x, y] : {std::pair{23, 15}, {40, 15}, {30, 11}, {30, 20}})
        EXPECT_EQ(At(*shot, x, y), kBlack) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cameras, TexturedQuadTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Orthographic" : "Perspective");
});

TEST_F(WorldPictureTest, TexturesFollowThePerspectiveOfAFloor) {
    MakeCamera(false);
    // A floor 2 below the eye from z 0 to 20, red on its near half, blue on its far half.
    Texture2D* tex = MakeTexture(1, 2, {{0, 0, 1, 1}, Color::Red()});
    Place(MakeMesh({{-20, 0, 0}, {20, 0, 0}, {20, 0, 20}, {-20, 0, 20}},
                   {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 2, 3, 0}),
          MakeMaterial(2000, tex), {0, -2, 0});
    const auto shot = Shot();
    // z 10 lies 20 from the eye: screen row y 14. Interpolated flat on the screen, the halves
    // would meet near row 13.3 instead.
    EXPECT_EQ(At(*shot, 32, 13), kRed);
    EXPECT_EQ(At(*shot, 32, 14), kBlue);
    EXPECT_EQ(At(*shot, 32, 11), kBlack) << "the near edge lies at row 12";
    EXPECT_EQ(At(*shot, 32, 12), kRed);
}

struct QueueCase {
    std::string name;
    int nearQueue;
    int farQueue;
    Rgba expected;
};

void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderQueueTest : public WorldPictureTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(RenderQueueTest, DecidesWhatShowsWhereTwoQuadsOverlap) {
    const QueueCase& c = GetParam();
    MakeCamera(true);
    Place(QuadMesh(8, 8), MakeMaterial(c.nearQueue, nullptr, Color::Red()), {0, 0, 0});
    Place(QuadMesh(8, 8), MakeMaterial(c.farQueue, nullptr, {0, 0, 1, 1}), {2, 0, 5});
    const auto shot = Shot();
    EXPECT_EQ(At(*shot, 34, 16), c.expected);
    EXPECT_EQ(At(*shot, 25, 16), kRed) << "only the near one covers the left";
    EXPECT_EQ(At(*shot, 42, 16), kBlue) << "only the far one covers the right";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderQueueTest,
    ::testing::Values(
        // Opaque queues write depth: the nearer quad stays though the far one comes later.
        QueueCase{"OpaqueNearerWinsOverALaterQueue", 2000, 2450, kRed},
        QueueCase{"OpaqueNearerWinsOverAnEarlierQueue", 2450, 2000, kRed},
        // Transparent queues draw in queue order and write no depth.
        QueueCase{"TransparentLaterQueueDrawsOverANearerOne", 3000, 3100, kBlue},
        QueueCase{"TransparentBehindOpaqueIsHidden", 2000, 3000, kRed},
        QueueCase{"TransparentInFrontOfOpaqueShows", 3000, 2000, kRed}),
    [](const auto& info) { return info.param.name; });

class ParticleOverMeshTest : public WorldPictureTest,
                             public ::testing::WithParamInterface<float> {};

TEST_P(ParticleOverMeshTest, BlendsInFrontAndIsHiddenBehind) {
    const float z = GetParam();
    MakeCamera(true);
    Place(QuadMesh(40, 20), MakeMaterial(2000, nullptr, Color::Grey()), {0, 0, 0});
    auto* o = SceneObject::Create("Sparks");
    o->GetTransform().SetPosition({0, 0, z});
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->shapeRadius = 0;
    ps->startSpeed = 0;
    ps->startSize = 4;
    ps->startColor = {1, 0, 0, 0.5f};
    o->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(MakeMaterial(3000));
    ps->Emit(1);
    const auto shot = Shot();
    const Rgba grey{128, 128, 128, 255};
    EXPECT_EQ(At(*shot, 27, 16), grey) << "a square of 4 units: columns 28..35";
    EXPECT_EQ(At(*shot, 36, 16), grey);
    const Rgba centre = At(*shot, 32, 16);
    if (z < 0) {
        // Half red over grey.
        EXPECT_NEAR(centre[0], 192, 1);
        EXPECT_NEAR(centre[1], 64, 1);
        EXPECT_NEAR(centre[2], 64, 1);
        EXPECT_EQ(At(*shot, 28, 12)[0], centre[0]);
        EXPECT_EQ(At(*shot, 35, 19)[0], centre[0]);
    } else {
        EXPECT_EQ(centre, grey);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ParticleOverMeshTest, ::testing::Values(-1.0f, 1.0f),
                         [](const auto& info) {
                             return std::string(info.param < 0 ? "InFront" : "Behind");
                         });

class FogBlendTest : public WorldPictureTest, public ::testing::WithParamInterface<float> {};

TEST_P(FogBlendTest, CrossFadesTheTwoFogTexturesByTheBlendFactor) {
    const float blend = GetParam();
    MakeCamera(true, Color::White());
    // FogTex0: opacity 0.2 with the bottom-left cell cleared (rows from the top); FogTex1: 1.
    const Color thin{0, 0, 0, 0.2f}, gone{0, 0, 0, 0}, thick{0, 0, 0, 1};
    Texture2D* fog0 = MakeTexture(2, 2, {thin, thin, gone, thin});
    Texture2D* fog1 = MakeTexture(2, 2, {thick, thick, thick, thick});
    // Without a colour of its own the fog is the textures' black.
    materials_.push_back(std::make_unique<Material>("fog", "Custom/FogOfWar"));
    Material* m = materials_.back().get();
    m->renderQueue = 3000;
    m->SetTexture("FogTex0", fog0);
    m->SetTexture("FogTex1", fog1);
    m->SetFloat("BlendFactor", blend);
    // Over the whole view.
    Place(QuadMesh(32, 16), m, {0, 0, 0});
    const auto shot = Shot();
    const float opacity = 0.2f + (1 - 0.2f) * blend;
    const float cleared = blend;
    EXPECT_NEAR(At(*shot, 48, 24)[0], std::lround(255 * (1 - opacity)), 1);
    EXPECT_NEAR(At(*shot, 16, 8)[0], std::lround(255 * (1 - cleared)), 1) << "bottom-left cell";
    EXPECT_EQ(At(*shot, 48, 24)[3], 255);
    EXPECT_NEAR(WorldRasterizer::FogColor(*m, nullptr, {0.75f, 0.75f}).a, opacity, 0.01f);
    EXPECT_NEAR(WorldRasterizer::FogColor(*m, nullptr, {0.25f, 0.25f}).a, cleared, 0.01f);
    // With a colour the fog takes it, its alpha scaling the opacity.
    m->SetColor("_Color", {0.2f, 0.4f, 0.6f, 0.5f});
    const Color tinted = WorldRasterizer::FogColor(*m, nullptr, {0.75f, 0.75f});
    EXPECT_EQ(tinted.b, 0.6f);
    EXPECT_NEAR(tinted.a, opacity * 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Factors, FogBlendTest, ::testing::Values(0.0f, 0.5f, 1.0f),
                         [](const auto& info) {
                             return "Blend" + std::to_string(std::lround(info.param * 100));
                         });

TEST_F(WorldPictureTest, ALineIsAStripOfItsWidth) {
    MakeCamera(true);
    auto* o = SceneObject::Create("Line");
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositions({{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}});
    line->startWidth = line->endWidth = 2;
    line->startColor = line->endColor = Color::Green();
    line->SetSharedMaterial(MakeMaterial(3000));
    const auto shot = Shot();
    // 20 units long and 2 wide: columns 12..51, rows 14..17.
    for (int y = 14; y < 18; ++y) EXPECT_EQ(At(*shot, 32, y), kGreen) << y;
    EXPECT_EQ(At(*shot, 32, 13), kBlack);
    EXPECT_EQ(At(*shot, 32, 18), kBlack);
    EXPECT_EQ(At(*shot, 12, 15), kGreen);
    EXPECT_EQ(At(*shot, 51, 15), kGreen);
    EXPECT_EQ(At(*shot, 11, 15), kBlack);
    EXPECT_EQ(At(*shot, 52, 15), kBlack);
}

TEST_F(WorldPictureTest, ATriangleCrossingTheNearPlaneDrawsOnlyItsPartInFront) {
    Camera* cam = MakeCamera(false);
    cam->GetTransform().SetPosition({0, 0, 0});
    cam->fieldOfView = 90;
    cam->nearClipPlane = 1;
    // On the floor 1 below the eye, from 5 in front to 5 behind.
    Place(MakeMesh({{-5, -1, 5}, {5, -1, 5}, {0, -1, -5}}, {}, {0, 1, 2}),
          MakeMaterial(2000, nullptr, Color::Red()), {0, 0, 0});
    const auto shot = Shot();
    // Its far edge (5 away) is at screen row 12.8; below it the floor reaches past both sides.
    EXPECT_EQ(At(*shot, 0, 0), kRed);
    EXPECT_EQ(At(*shot, 63, 0), kRed);
    EXPECT_EQ(At(*shot, 32, 12), kRed);
    int above = 0;
    for (int y = 13; y < 32; ++y)
        for (int x = 0; x < 64; ++x) above += At(*shot, x, y) != kBlack;
    EXPECT_EQ(above, 0) << "nothing of the part behind the eye shows";
}

TEST_F(WorldPictureTest, SkinnedMeshesArePosedOnTheCpuAndByABonePalette) {
    MakeCamera(true);
    auto weighted = [&](Mesh* m) {
        m->bindposes = {Matrix4x4::Identity()};
        m->boneWeights.assign(m->vertices.size(), BoneWeight{0, 0, 0, 0, 1, 0, 0, 0});
        return m;
    };
    // CPU: a bone 8 units to the right carries the quad there (centre column 48).
    auto* bone = SceneObject::Create("Bone");
    bone->GetTransform().SetPosition({8, 4, 0});
    auto* o = SceneObject::Create("Skinned");
    auto* smr = o->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = Handle<Mesh>(weighted(QuadMesh(2, 2)));
    smr->bones = {Handle<Transform>(&bone->GetTransform())};
    smr->SetSharedMaterial(MakeMaterial(2000, nullptr, Color::Red()));
    // GPU: the palette's rows move the quad 8 to the left and 4 down.
    Material* gpu = MakeMaterial(2000, nullptr, Color::Green());
    gpu->SetVectorArray("BonePalette", {{1, 0, 0, -8}, {0, 1, 0, -4}, {0, 0, 1, 0}});
    Place(weighted(QuadMesh(2, 2)), gpu, {0, 0, 0});
    const auto shot = Shot();
    EXPECT_EQ(At(*shot, 48, 24), kRed);
    EXPECT_EQ(At(*shot, 16, 8), kGreen);
    EXPECT_EQ(At(*shot, 32, 16), kBlack) << "neither is drawn unposed";
}

TEST_F(WorldPictureTest, ABoneOutsideThePaletteIsLoggedOnceAndDrawnUnposed) {
    enginetest::LogCapture log;
    MakeCamera(true);
    Mesh* mesh = QuadMesh(2, 2);
    mesh->bindposes = {Matrix4x4::Identity(), Matrix4x4::Identity()};
    mesh->boneWeights.assign(4, BoneWeight{1, 0, 0, 0, 1, 0, 0, 0});
    Material* m = MakeMaterial(2000, nullptr, Color::Red());
    m->SetVectorArray("BonePalette", {{1, 0, 0, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    Place(mesh, m, {0, 0, 0});
    Shot();
    const auto shot = Shot();
    EXPECT_EQ(At(*shot, 32, 16), kRed);
    int lines = 0;
    for (const auto& l : log.Messages(LogType::Warning))
        lines += l.find("bone index 1 is outside its BonePalette of 1 bones") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// Inverts the picture of its camera.
class Invert : public Behaviour, public ImageEffect {
  public:
    void OnRenderImage(Texture2D& source, Texture2D& destination) override {
        Graphics::Blit(source, destination);
        auto& px = destination.EditPixels();
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                px[i + c] = static_cast<std::uint8_t>(255 - px[i + c]);
    }
};

// Draws a white rectangle over the top-left corner.
class Corner : public Behaviour {
  public:
    void OnGUI() override { Gui::DrawRect(Rect(0, 0, 8, 4)); }
};

TEST_F(WorldPictureTest, CamerasDrawByDepthIntoTheirRectanglesWithTheUiOnTop) {
    // The first camera clears everything to blue (its alpha 0 still gives an opaque screen)
    // and does not draw layer 3.
    Camera* back = MakeCamera(true, {0, 0, 1, 0});
    back->cullingMask = ~(1 << 3);
    // The second, drawn after it, covers the right half, keeps what is below and inverts it.
    Camera* front = MakeCamera(true);
    front->depth = 1;
    front->rect = {0.5f, 0, 0.5f, 1};
    front->clearFlags = CameraClearFlags::Depth;
    front->cullingMask = 1 << 3;
    front->Owner().AddComponent<Invert>();
    // Green on layer 3: the second camera's square view shows it 8 × 8 pixels at its centre.
    Place(QuadMesh(4, 4), MakeMaterial(2000, nullptr, Color::Green()), {0, 0, 0}, 3);
    SceneObject::Create("Gui")->AddComponent<Corner>();
    rt_->Step();
    const auto shot = Shot();
    EXPECT_EQ(At(*shot, 16, 16), kBlue);
    EXPECT_EQ(At(*shot, 32 - 1, 16), kBlue) << "the first camera does not draw layer 3";
    EXPECT_EQ(At(*shot, 48, 16), (Rgba{255, 0, 255, 255}));
    EXPECT_EQ(At(*shot, 40, 4), (Rgba{255, 255, 0, 255})) << "the blue below, inverted";
    EXPECT_EQ(At(*shot, 2, 30), kWhite) << "the GUI pass above the 3D picture";
    // A camera drawing into a texture does not draw on the screen.
    Texture2D target("target", 8, 8);
    front->targetTexture = Handle<Texture2D>(&target);
    EXPECT_EQ(At(*Shot(), 48, 16), kBlue);
}

}  // namespace
