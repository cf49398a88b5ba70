#pragma once
// The 3D half of a camera's picture: its sorted draw items (draw_item.h) projected through
// its view and projection and drawn unlit, with a depth buffer, into the texture the camera
// cleared. The render system installs one as every runtime's rasterizer, so Camera::Render
// draws with it; docs/rendering.md says what each kind of item looks like.
//
// Rules a test can rely on:
//   - Coverage and orientation are the UI rasterizer's (rasterizer.h): a pixel is drawn when
//     its centre lies inside a triangle, left and bottom edges inside, right and top edges
//     outside; screen y runs up, the target's rows from the top. The whole target is the
//     camera's view.
//   - Texture coordinates, colours and depth are interpolated perspective-correctly.
//   - Triangles are clipped at the near and far planes: one crossing the near plane draws
//     only its part in front of the camera.
//   - Items are drawn in the order given (the camera's: queue, sorting layer and order,
//     distance). Queues up to 2500 (opaque) test and write depth; the transparent ones above
//     test it without writing it, so they blend over what is in front of them only where
//     nothing opaque is nearer. Pixels of alpha 0 are left out (and write no depth).
//   - Colour = "_MainTex" sample (its offset and scale; white without a texture) × material
//     colour ("_Color", else "_TintColor", else "color", else white; a property block's
//     value wins) × vertex colour, times the lightmap's sample when the item has one;
//     blended source-alpha over what is below, or added for a shader whose name has
//     "Additive" in it (additive particles).
//   - A material with "FogTex0" is the fog plane's: see FogColor.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/color.h"
#include "engine/draw_item.h"
#include "engine/matrix4x4.h"
#include "engine/vector2.h"

namespace engine {

class Camera;
class Material;
class MaterialPropertyBlock;
class Texture2D;

class WorldRasterizer {
  public:
    struct Stats {
        std::int64_t items = 0;
        std::int64_t triangles = 0;  // after clipping
        std::int64_t pixels = 0;     // pixels blended
    };

    // Draws `items` as `camera` sees them over the whole of `target`.
    Stats Draw(const Camera& camera, const DrawItems& items, Texture2D& target);
    // The same with the view (world to camera space, looking down -z) and projection given.
    Stats Draw(const Matrix4x4& worldToCamera, const Matrix4x4& projection, const DrawItems& items,
               Texture2D& target);

    // The fog plane's program, at texture coordinate `uv`: the two fog textures cross-faded
    // by "BlendFactor", alpha = lerp(FogTex0, FogTex1, BlendFactor) times the material
    // colour's alpha, in the material's colour (the textures' own black when it has none).
    // Both textures are read clamped at their edges, by their filter mode; a missing
    // "FogTex1" reads as "FogTex0", a missing "FogTex0" as no fog. FogRender changes the
    // textures only when a clearing pass ends, with "BlendFactor" back at 0, so at rest this
    // is exactly FogTex0; during a pass the plane leans towards the other texture by the
    // factor.
    static Color FogColor(const Material& material, const MaterialPropertyBlock* properties,
                          Vector2 uv);

    WorldRasterizer();
    ~WorldRasterizer();
    WorldRasterizer(const WorldRasterizer&) = delete;
    WorldRasterizer& operator=(const WorldRasterizer&) = delete;

  private:
    void Warn(const std::string& line);

    // The depth buffer and the vertex lists, kept from one picture to the next.
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    // Faults already logged (one line each, not one per frame).
    std::set<std::string> warned_;
};

}  // namespace engine
