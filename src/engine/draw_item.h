#pragma once
// What a camera draws in one frame, in drawing order: the hand-over from the renderers to a
// rasterizer (the 3D half; the UI hands over screen-space draw calls, draw_list.h). Each renderer
// emits its items (Renderer::EmitDraws); the camera sorts them by render queue, sorting layer and
// order, then distance (opaque queues front to back, the transparent ones, above 2500, back to
// front). Everything a rasterizer needs is here or one pointer away; pointers stay valid until the
// end of the frame's render phase.

#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/matrix4x4.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "engine/vector4.h"

namespace engine {

class Material;
class MaterialPropertyBlock;
class Mesh;
class ParticleSystem;
class Renderer;
class Texture2D;

// One vertex of a line renderer's camera-facing strip.
struct StripVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

struct DrawItem {
    enum class Kind {
        Mesh,         // `mesh` with `localToWorld`
        SkinnedMesh,  // `mesh` posed by `skinning` (one matrix per bone), already in the world
        Particles,    // `particles`' live particles as camera-facing sprites
        Line,         // `strip`: pairs of vertices forming a triangle strip, in the world
    };
    Kind kind = Kind::Mesh;
    const Renderer* renderer = nullptr;
    // The material to draw with (the renderer's own instance or its shared material) and the
    // renderer's property block on top of it (nullptr when it has none).
    const Material* material = nullptr;
    const MaterialPropertyBlock* properties = nullptr;
    // Which of the mesh's triangle lists the material draws (the material's index; meshes here
    // have one list, so every material draws all triangles).
    int materialIndex = 0;
    const Mesh* mesh = nullptr;
    Matrix4x4 localToWorld = Matrix4x4::Identity();
    std::vector<Matrix4x4> skinning;
    const ParticleSystem* particles = nullptr;
    std::vector<StripVertex> strip;
    int renderQueue = 2000;
    int sortingLayer = 0;
    int sortingOrder = 0;
    // From the camera to the item's centre, along the camera's view.
    float distance = 0;
    // The baked lightmap the item multiplies with (nullptr when none) and where its texture
    // coordinates land in it (scale x, scale y, offset x, offset y).
    const Texture2D* lightmap = nullptr;
    Vector4 lightmapScaleOffset{1, 1, 0, 0};
    // Creation order of the renderer, which keeps the sort stable from frame to frame.
    std::uint64_t order = 0;
};

using DrawItems = std::vector<DrawItem>;

}  // namespace engine
