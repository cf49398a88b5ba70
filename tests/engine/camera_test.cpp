// Cameras: world, viewport and screen points for perspective and orthographic views, rays from
// the screen, which camera draws a layer, and each frame's culling pass: listeners told, draw
// items in queue, order and distance order, pictures through image effects.

#include "engine/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/mesh_renderer.h"
#include "engine/render_hooks.h"
#include "engine/render_system.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/shader.h"
#include "engine_test_util.h"

namespace {

using namespace engine;

// Compares each component separately, so a failure shows which axis is off. Checks that project a
// point and bring it back pass a wider 2e-3 for the extra rounding.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
  protected:
    // The camera belongs to its scene object, so callers keep only a plain pointer and do not
    // delete it.
    Camera* MakeCamera(const char* name, Vector3 position, bool ortho = false) {
        auto* o = SceneObject::Create(name);
        o->GetTransform().SetPosition(position);
        auto* c = o->AddComponent<Camera>();
        c->orthographic = ortho;
        return c;
    }
    // Base members are built before a derived constructor's body, so the runtime is already there
    // when CullingTest creates its camera in its own constructor.
    Runtime rt{enginetest::FixedClock()};
};

TEST_F(CameraTest, PerspectiveViewPutsTheCentreInTheMiddleAndTheEdgesAtTheRim) {
    Camera* cam = MakeCamera("Cam", {0, 0, -10});
    cam->fieldOfView = 90;
    // The default screen is 1920 × 1080.
    EXPECT_NEAR(cam->Aspect(), 16.0f / 9.0f, 1e-5f);
    // The third component is the distance along the view in world units: from z -10 to z 0 is 10.
    // The first two run from 0 to 1 across the view.
    ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
    // At 90 degrees the view at distance 10 reaches 10 up and 10 × 16/9 to the side.
    ExpectNear(cam->WorldToViewportPoint({10 * 16.0f / 9.0f, 10, 0}), {1, 1, 10});
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {960, 540, 10});
    // The lower left corner of the view is screen (0, 0), so y grows upwards.
    ExpectNear(cam->WorldToScreenPoint({-10 * 16.0f / 9.0f, -10, 0}), {0, 0, 10});
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    for (bool ortho : {false, true}) {
        Camera* cam = MakeCamera(ortho ? "Ortho" : "Persp", {3, 20, -4}, ortho);
        // A tilted camera away from the origin brings position and rotation into both directions
        // of the conversion. A view along an axis could hide a swapped axis or sign.
        cam->GetTransform().SetRotation(Quaternion::Euler(60, 30, 0));
        cam->orthographicSize = 7;
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{5, 1, 9}, Vector3{-2, 4, 3}}) {
            // `s` carries the depth in z, which the way back needs: x and y alone would name a
            // whole line of points.
            const Vector3 s = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
            ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 2e-3f);
        }
    }
}

TEST_F(CameraTest, ScreenPointsTurnIntoRaysFromTheNearPlane) {
    Camera* persp = MakeCamera("Persp", {0, 10, 0});
    persp->GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));  // looking straight down
    const Ray centre = persp->ScreenPointToRay({960, 540, 0});
    // The ray starts 0.3 in front of the camera, on the near plane, so looking down from y 10 it
    // begins at 9.7.
    ExpectNear(centre.origin, {0, 10 - 0.3f, 0});
    ExpectNear(centre.direction, {0, -1, 0});
    // A point projected to the screen lies on the ray through its screen point.
    const Vector3 target{2, 0, 3};
    const Ray r = persp->ScreenPointToRay(persp->WorldToScreenPoint(target));
    // Works only because the ray's direction has unit length: the distance from the origin to the
    // target is then the parameter at which GetPoint must reach it.
    const float t = (target - r.origin).Magnitude();
    ExpectNear(r.GetPoint(t), target, 2e-3f);

    Camera* ortho = MakeCamera("Ortho", {0, 10, 0}, true);
    ortho->GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));
    const Ray side = ortho->ScreenPointToRay({1920, 540, 0});
    // Orthographic rays all run along the view.
    ExpectNear(side.direction, {0, -1, 0});
    // orthographicSize is left at its default, which gives a half height of 5. The right rim, x
    // 1920, is then 5 × 16/9, about 8.89, to the side.
    EXPECT_NEAR(side.origin.x, 5 * 16.0f / 9.0f, 1e-3f);
}

TEST_F(CameraTest, TheCameraForALayerIsTheMainOneWhenItDrawsIt) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* ui = MakeCamera("UICamera", {});
    // Bit n of the mask stands for layer n: `ui` draws layer 5 alone, `world` every layer but 5.
    ui->cullingMask = 1 << 5;
    ui->depth = 1;
    Camera* world = MakeCamera("Main", {});
    world->cullingMask = ~(1 << 5);
    world->Owner().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), world);
    EXPECT_EQ(Camera::FindCameraForLayer(0), world);
    EXPECT_EQ(Camera::FindCameraForLayer(5), ui);
    // Ordered by rising depth, not by creation: `ui` was made first, but its depth of 1 puts it
    // after `world`.
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{world, ui}));
    world->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // A disabled camera is passed over, and `ui` cannot stand in because its mask lacks layer 0.
    EXPECT_EQ(Camera::FindCameraForLayer(0), nullptr);
}

// Notes each time a camera is about to draw its object.
class WillRender : public Behaviour, public RenderObjectListener {
  public:
    void OnWillRenderObject() override { ++calls; }
    int calls = 0;
};

class CullingTest : public CameraTest {
  protected:
    CullingTest()
        : mesh("quad"), opaque("opaque", "Standard"), glass("glass", "Transparent/Diffuse") {
        // One small triangle centred on its object. It is tiny next to the distances used, so the
        // object's position decides whether it is seen.
        mesh.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
        mesh.triangles = {0, 1, 2};
        cam = MakeCamera("Main", {0, 0, -10});
    }
    // Adds both components to one object, since the renderer draws the mesh held by the MeshFilter
    // beside it. The mesh and material are only pointed to and must outlive the frames drawn.
    MeshRenderer* Quad(const char* name, Vector3 at, Material* m, int layer = 0) {
        auto* o = SceneObject::Create(name);
        o->SetLayer(layer);
        o->GetTransform().SetPosition(at);
        o->AddComponent<MeshFilter>()->sharedMesh = &mesh;
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }
    // Reads the list left by the camera's last pass, so a frame has to run before the call.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> names;
        for (const DrawItem& i : cam->LastDrawItems()) names.push_back(i.renderer->Name());
        return names;
    }
    Mesh mesh;
    Material opaque, glass;
    Camera* cam = nullptr;
};

TEST_F(CullingTest, EachFrameDrawsTheVisibleRenderersInOrder) {
    // Created in an order unlike the expected one, so a pass that merely kept creation order would
    // fail. From the camera at z -10, the near objects are 10 away and the far ones 30, while
    // "Behind" lies at its back.
    Quad("FarGlass", {0, 0, 20}, &glass);
    Quad("NearGlass", {0, 0, 0}, &glass);
    Quad("FarWall", {0, 0, 20}, &opaque);
    Quad("NearWall", {0, 0, 0}, &opaque);
    Quad("Behind", {0, 0, -20}, &opaque);
    Quad("OtherLayer", {0, 0, 0}, &opaque, 3);
    MeshRenderer* top = Quad("OnTop", {0, 0, 20}, &glass);
    // "OnTop" shares the spot of "FarGlass", so distance alone would draw it before "NearGlass".
    // The order of 1 moves it to the end.
    top->sortingOrder = 1;
    cam->cullingMask = ~(1 << 3);
    rt.Step();
    // Opaque front to back, then transparent back to front; a higher order draws later.
    EXPECT_EQ(Drawn(),
              (std::vector<std::string>{"NearWall", "FarWall", "FarGlass", "NearGlass", "OnTop"}));
    EXPECT_EQ(cam->LastDrawItems().front().mesh, &mesh);
    // The queue comes from the material's shader: 2000 for Standard, 3000 for Transparent/Diffuse.
    // Lower queues draw first.
    EXPECT_EQ(cam->LastDrawItems().front().renderQueue, 2000);
    EXPECT_EQ(cam->LastDrawItems().back().renderQueue, 3000);
}

TEST_F(CullingTest, ListenersHearOncePerCameraAndFrameWhileTheirRendererIsSeen) {
    MeshRenderer* r = Quad("Seen", {0, 0, 0}, &opaque);
    auto* listener = r->Owner().AddComponent<WillRender>();
    rt.Step();
    EXPECT_EQ(listener->calls, 1);
    MakeCamera("Second", {0, 0, -5});
    rt.Step();
    // 1 + 2: in this frame both cameras see the object, and each tells the listener once.
    EXPECT_EQ(listener->calls, 3);
    r->Owner().GetTransform().SetPosition({0, 0, -50});  // behind both cameras
    rt.Step();
    EXPECT_EQ(listener->calls, 3);
    r->Owner().GetTransform().SetPosition({0, 0, 0});
    // Back in view, but a disabled renderer is not drawn, so its listener hears nothing.
    r->SetEnabled(false);
    rt.Step();
    EXPECT_EQ(listener->calls, 3);
}

// Inverts every pixel's colour.
class Invert : public Behaviour, public ImageEffect {
  public:
    // Only passes the picture on. The inverting is done by the image program of the material's
    // shader, so the same effect copies when the shader has none.
    void OnRenderImage(Texture2D& source, Texture2D& destination) override {
        ++calls;
        Graphics::Blit(source, destination, material);
    }
    Material* material = nullptr;
    int calls = 0;
};

TEST_F(CameraTest, PicturesGoThroughTheImageEffectsOfTheCameraObject) {
    Shader* invert = Shader::Find("Test/Invert");
    // The program is attached to the shader found by name. Material `m` below names the same
    // shader and so runs it.
    invert->SetImageProgram([](const Texture2D& src, Texture2D& dst, const Material& m) {
        // c + (1 - 2c) × k is c when k is 0 and 1 - c when k is 1, so red (1, 0, 0) becomes (0, 1,
        // 1). Alpha is kept.
        const float k = m.GetFloat("_Amount");
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                Color c = src.GetPixel(x, y);
                dst.SetPixel(x, y,
                             {c.r + (1 - 2 * c.r) * k, c.g + (1 - 2 * c.g) * k,
                              c.b + (1 - 2 * c.b) * k, c.a});
            }
    });
    Camera* cam = MakeCamera("Cam", {});
    cam->backgroundColor = {1, 0, 0, 1};
    Texture2D picture("shot", 4, 2);
    cam->Render(picture);
    // With no objects and no effect the background colour fills the picture, up to its last corner
    // (3, 1).
    EXPECT_EQ(picture.GetPixel(3, 1), Color(1, 0, 0, 1));

    Material m("invert", "Test/Invert");
    m.SetFloat("_Amount", 1);
    auto* effect = cam->Owner().AddComponent<Invert>();
    effect->material = &m;
    cam->Render(picture);
    EXPECT_EQ(effect->calls, 1);
    EXPECT_EQ(picture.GetPixel(0, 0), Color(0, 1, 1, 1));
    // Without a program the material's blit is a copy.
    m.SetShader("Standard");
    cam->Render(picture);
    EXPECT_EQ(picture.GetPixel(0, 0), Color(1, 0, 0, 1));
    effect->SetEnabled(false);
    cam->Render(picture);
    // The inverting pass and the copying pass make 2. The disabled effect was skipped in the last
    // render.
    EXPECT_EQ(effect->calls, 2);
}

TEST(GraphicsTest, BlitStretchesToTheDestinationSize) {
    Texture2D src("src", 2, 1);
    src.SetPixel(0, 0, Color::Red());
    src.SetPixel(1, 0, Color::Green());
    Texture2D dst("dst", 4, 2);
    // Each source pixel covers a 2 × 2 block: columns 0 and 1 are red, 2 and 3 green. The checks
    // sit on both sides of the seam and want pure colours, so no blending takes place.
    Graphics::Blit(src, dst);
    EXPECT_EQ(dst.GetPixel(1, 1), Color::Red());
    EXPECT_EQ(dst.GetPixel(2, 0), Color::Green());
}

}  // namespace
