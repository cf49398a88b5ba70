/*
 * Draws the world's items on the CPU into the colours of a texture, against a depth buffer of its
 * own. Draw takes the items in the order given: it reads the material into a Shading, builds
 * clip-space vertices and triangle indices in shared scratch buffers, then sends each triangle
 * through ClipAndDraw to RasterTriangle, which tests depth, samples and blends with Put. Depth
 * starts afresh on each Draw while the target's colours are kept, so clearing is the caller's
 * work. Because of the scratch buffers, one rasterizer cannot run two Draws at the same time.
 * FogColor runs the fog shading for a single point without drawing.
 */
#include "engine/raster/world_rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/material_property_block.h"
#include "engine/mesh.h"
#include "engine/particle_system.h"
#include "engine/raster/texel_sampler.h"
#include "engine/renderer.h"
#include "engine/texture2d.h"

namespace engine {

namespace {

// What a vertex carries to its pixels besides its position: texture u, v; lightmap u, v;
// colour r, g, b, a.
constexpr int kAttrs = 8;
// The order has to match the list MakeVertex fills in, since the pixel loop reads attributes by
// these indexes.
enum Attr { kU = 0, kV, kLu, kLv, kR, kG, kB, kA };

// Attributes are held undivided; RasterTriangle divides them by w itself.
struct Vertex {
    Vector4 clip;
    std::array<float, kAttrs> a{};
};

using raster::FirstCenter;
using raster::FloorInt;
using raster::kUnit;
using raster::Sampler;
using raster::ToByte;

// A property block's value wins over the material's.
const Texture2D* TextureOf(const Material& m, const MaterialPropertyBlock* b,
                           std::string_view name) {
    // A block without this texture falls through to the material.
    if (b)
        if (const Texture2D* t = b->GetTexture(name)) return t;
    return m.GetTexture(name);
}

// Presence is asked for rather than judged by the value, since 0 is a proper setting.
float FloatOf(const Material& m, const MaterialPropertyBlock* b, std::string_view name) {
    if (b && b->HasFloat(name)) return b->GetFloat(name);
    return m.GetFloat(name);
}

// The material's colour (white, and `found` false, when it has none).
Color ColorOf(const Material& m, const MaterialPropertyBlock* b, bool* found = nullptr) {
    if (found) *found = true;
    // The names are tried in turn, block before material for each one, so a material's "_Color"
    // still wins over a block's "_TintColor".
    for (std::string_view name : {"_Color", "_TintColor", "color"}) {
        if (b && b->HasColor(name)) return b->GetColor(name);
        if (m.HasProperty(name)) return m.GetColor(name);
    }
    if (found) *found = false;
    return Color::White();
}

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

enum class Program { Standard, Fog };

// What the pixel loop needs to know of one item. The samplers point straight into the textures'
// pixels, so a Shading is good only while those textures stay unchanged.
struct Shading {
    Program program = Program::Standard;
    Sampler main;
    Sampler lightmap;
    Sampler fog0;
    Sampler fog1;
    float blend = 0;
    // The fog takes its colour from the material's (the textures' black without one).
    bool fogTinted = false;
    bool depthWrite = true;
    bool additive = false;
};

// The first fog texture marks the program, whatever the shader is called; it may come from the
// material or from the block.
bool IsFog(const Material& m, const MaterialPropertyBlock* b) {
    return m.HasProperty("FogTex0") || (b && b->GetTexture("FogTex0"));
}

// Needs an item with a material; both callers see to that first.
Shading MakeShading(const DrawItem& item) {
    const Material& m = *item.material;
    const MaterialPropertyBlock* b = item.properties;
    Shading s;
    // Items above 2500 are still tested against depth but leave it alone, so they do not hide what
    // is drawn later behind them.
    s.depthWrite = item.renderQueue <= 2500;
    s.additive = m.Shader().find("Additive") != std::string::npos;
    if (IsFog(m, b)) {
        s.program = Program::Fog;
        // Clamped, so a sample at the rim does not mix in texels from the opposite side.
        s.fog0 = Sampler::Of(TextureOf(m, b, "FogTex0"), true);
        s.fog1 = Sampler::Of(TextureOf(m, b, "FogTex1"), true);
        // With one texture the blend has the same picture at both ends and so no effect.
        if (!s.fog1.data) s.fog1 = s.fog0;
        s.blend = std::clamp(FloatOf(m, b, "BlendFactor"), 0.0f, 1.0f);
        // Called for the flag alone; the colour itself reaches the vertices as the tint.
        ColorOf(m, b, &s.fogTinted);
    } else {
        s.main = Sampler::Of(TextureOf(m, b, "_MainTex"), false);
    }
    s.lightmap = Sampler::Of(item.lightmap, false);
    return s;
}

// The fog program on two samples: lerp(FogTex0, FogTex1, blend), its colour white when the
// material's colour (which the caller multiplies with) stands for it.
inline void FogMix(const Shading& s, float u, float v, float out[4]) {
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    // At rest (and at the end of a pass) only one texture shows.
    if (s.fog0.data && s.blend < 1) s.fog0.Sample(u, v, a);
    if (s.fog1.data && s.blend > 0) s.fog1.Sample(u, v, b);
    // A skipped sample stays zero and drops out: blend 0 gives a, blend 1 gives b. At blend 0.25,
    // alphas 0.8 and 0.4 give 0.7.
    for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * s.blend;
    if (s.fogTinted) out[0] = out[1] = out[2] = 1;
}

// One depth and four colour bytes per pixel, both with rows from the top, so a single pixel index
// serves the two.
struct Target {
    std::uint8_t* pixels = nullptr;
    float* depth = nullptr;
    int width = 0;
    int height = 0;
};

inline void Put(std::uint8_t* d, float r, float g, float b, float a, bool additive) {
    // Tested before the opaque case, as an additive pixel adds to the colour below even at alpha
    // 1. ToByte caps the sum, and the target's alpha stays as it was.
    if (additive) {
        d[0] = ToByte(kUnit.v[d[0]] + r * a);
        d[1] = ToByte(kUnit.v[d[1]] + g * a);
        d[2] = ToByte(kUnit.v[d[2]] + b * a);
        return;
    }
    if (a >= 0.999f) {
        d[0] = ToByte(r);
        d[1] = ToByte(g);
        d[2] = ToByte(b);
        d[3] = 255;
        return;
    }
    // As a GPU blends: the colour below weighs 1 - alpha whatever its own alpha.
    const float inv = 1.0f - a;
    // Red 1 at alpha 0.25 over red 0 gives 0.25, stored as 64.
    d[0] = ToByte(r * a + kUnit.v[d[0]] * inv);
    d[1] = ToByte(g * a + kUnit.v[d[1]] * inv);
    d[2] = ToByte(b * a + kUnit.v[d[2]] * inv);
    d[3] = ToByte(a + kUnit.v[d[3]] * inv);
}

// Screen-space interpolants of a triangle: depth, 1/w, then each attribute over w.
constexpr int kLinear = 2 + kAttrs;

// Fills one triangle that has been clipped. Each interpolant is treated as a plane over the
// screen: its slopes are worked out once, then every row starts from a freshly computed value and
// steps pixel by pixel, so rounding does not build up from row to row. Either winding is drawn,
// since dividing by the signed area gives the same slopes for both.
template <Program kProgram>
void RasterTriangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, const Shading& sh,
                    const Target& t, WorldRasterizer::Stats& stats) {
    const Vertex* v[3] = {&v0, &v1, &v2};
    float sx[3], sy[3];
    float f[3][kLinear];
    const float halfW = 0.5f * static_cast<float>(t.width);
    const float halfH = 0.5f * static_cast<float>(t.height);
    for (int i = 0; i < 3; ++i) {
        const Vector4& c = v[i]->clip;
        // Written as a negation so that a NaN w is turned away too.
        if (!(c.w > 0)) return;
        const float q = 1.0f / c.w;
        // Maps -1..1 onto the target: an x/w of 0.5 on a width of 200 lands at 150.
        sx[i] = (c.x * q + 1) * halfW;
        sy[i] = (c.y * q + 1) * halfH;
        f[i][0] = c.z * q;
        f[i][1] = q;
        // Values divided by w vary linearly across the screen, the plain ones do not; the pixel
        // loop multiplies w back in.
        for (int k = 0; k < kAttrs; ++k) f[i][2 + k] = v[i]->a[static_cast<std::size_t>(k)] * q;
    }
    // One sum catches a NaN or infinity in any of the coordinates; a NaN must not reach the
    // conversions to int below.
    if (!std::isfinite(sx[0] + sy[0] + sx[1] + sy[1] + sx[2] + sy[2])) return;
    const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    // Keeps triangles seen edge-on from dividing by (nearly) zero.
    if (std::fabs(area) < 1e-12f) return;
    // Counted after clipping, so one triangle of a mesh can add several, or none.
    ++stats.triangles;
    const float inv = 1.0f / area;
    float dx[kLinear], dy[kLinear];
    for (int k = 0; k < kLinear; ++k) {
        // Slope per pixel of the plane through the three corner values. Corners (0,0), (4,0),
        // (0,2) with values 0, 8, 2 have area 8, which makes dx 2 and dy 1.
        dx[k] =
            ((f[1][k] - f[0][k]) * (sy[2] - sy[0]) - (f[2][k] - f[0][k]) * (sy[1] - sy[0])) * inv;
        dy[k] =
            ((f[2][k] - f[0][k]) * (sx[1] - sx[0]) - (f[1][k] - f[0][k]) * (sx[2] - sx[0])) * inv;
    }

    // Edges with their ends in one order (lower y first), so an edge two triangles share
    // crosses each row at the same x for both: a pixel on it belongs to exactly one of them.
    struct Edge {
        float xa, ya, yb, slope;
    };
    Edge edges[3];
    int edgeCount = 0;
    for (int i = 0; i < 3; ++i) {
        float ax = sx[i], ay = sy[i], bx = sx[(i + 1) % 3], by = sy[(i + 1) % 3];
        // A level edge has no single crossing with a row, and its slope would divide by zero.
        if (ay == by) continue;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        edges[edgeCount++] = {ax, ay, by, (bx - ax) / (by - ay)};
    }
    // The half-open range of rows whose centres the triangle spans: y from 1.2 to 3.5 gives rows 1
    // and 2, as the centre at 3.5 is left to whatever lies above.
    const int r0 = std::max(FirstCenter(std::min({sy[0], sy[1], sy[2]})), 0);
    const int r1 = std::min(FirstCenter(std::max({sy[0], sy[1], sy[2]})), t.height);
    for (int row = r0; row < r1; ++row) {
        const float yc = static_cast<float>(row) + 0.5f;
        float xs[3];
        int n = 0;
        for (int e = 0; e < edgeCount; ++e) {
            const Edge& E = edges[e];
            // The upper end is left out, so a corner where one edge ends and the next begins
            // counts once, and a row is crossed twice.
            if (yc >= E.ya && yc < E.yb) xs[n++] = E.xa + (yc - E.ya) * E.slope;
        }
        if (n < 2) continue;
        const int c0 = std::max(FirstCenter(std::min(xs[0], xs[1])), 0);
        const int c1 = std::min(FirstCenter(std::max(xs[0], xs[1])), t.width);
        if (c0 >= c1) continue;
        // Measured from the first corner, where the planes have the values f[0].
        const float px = static_cast<float>(c0) + 0.5f - sx[0];
        const float py = yc - sy[0];
        float val[kLinear];
        for (int k = 0; k < kLinear; ++k) val[k] = f[0][k] + dx[k] * px + dy[k] * py;
        // Rows are walked from the bottom but stored from the top: at height 4, row 0 is the
        // stored row 3.
        const std::size_t rowStart = static_cast<std::size_t>(t.height - 1 - row) * t.width;
        for (int c = c0; c < c1; ++c) {
            const std::size_t at = rowStart + static_cast<std::size_t>(c);
            const float z = val[0];
            // Strictly nearer, so of two surfaces at equal depth the one that wrote its depth
            // first stays.
            if (z < t.depth[at]) {
                // Recovers w at this pixel. Halfway on screen between a corner with w 1, u 0 and
                // one with w 3, u 1, u/w is 1/6 and 1/w is 2/3, so u is 0.25 and not 0.5.
                const float w = 1.0f / val[1];
                const float u = val[2 + kU] * w, vv = val[2 + kV] * w;
                float s[4] = {1, 1, 1, 1};
                if constexpr (kProgram == Program::Fog) {
                    FogMix(sh, u, vv, s);
                } else if (sh.main.data) {
                    sh.main.Sample(u, vv, s);
                }
                float r = s[0] * val[2 + kR] * w, g = s[1] * val[2 + kG] * w;
                float b = s[2] * val[2 + kB] * w;
                const float a = std::clamp(s[3] * val[2 + kA] * w, 0.0f, 1.0f);
                // The lightmap scales the colour only; alpha keeps its value.
                if (sh.lightmap.data) {
                    float l[4];
                    sh.lightmap.Sample(val[2 + kLu] * w, val[2 + kLv] * w, l);
                    r *= l[0];
                    g *= l[1];
                    b *= l[2];
                }
                // A fully transparent pixel must not write depth, or it would cut a hole into
                // things drawn behind it later.
                if (a > 0) {
                    Put(t.pixels + at * 4, r, g, b, a, sh.additive);
                    if (sh.depthWrite) t.depth[at] = z;
                    ++stats.pixels;
                }
            }
            // Stands outside the depth test, since the values have to advance past hidden pixels
            // too.
            for (int k = 0; k < kLinear; ++k) val[k] += dx[k];
        }
    }
}

// Clip planes as distances that are >= 0 inside: near, far, and a guard band far outside
// the view on x and y (the pixel loops clip to the target; the band only keeps coordinates
// of huge triangles small).
constexpr float kGuard = 16;
// At w 1 a corner counts as outside on x only beyond -16..16, while the view itself ends at -1..1.
inline float PlaneDistance(int plane, const Vector4& p) {
    switch (plane) {
        case 0:
            return p.z + p.w;
        case 1:
            return p.w - p.z;
        case 2:
            return kGuard * p.w + p.x;
        case 3:
            return kGuard * p.w - p.x;
        case 4:
            return kGuard * p.w + p.y;
        default:
            return kGuard * p.w - p.y;
    }
}
constexpr int kPlanes = 6;

// Linear mixing is right here because clip space comes before the division by w.
Vertex Mix(const Vertex& a, const Vertex& b, float t) {
    Vertex out;
    out.clip = a.clip + (b.clip - a.clip) * t;
    for (std::size_t k = 0; k < kAttrs; ++k) out.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
    return out;
}

// Cuts the triangle plane by plane (Sutherland-Hodgman) and draws what remains. Each corner's bit
// mask notes the planes it lies outside of, so triangles wholly inside, or wholly beyond one
// plane, skip the cutting. The near and far distances add up to 2w, so a point inside both has a w
// of at least 0; RasterTriangle turns away the 0 that is left.
template <Program kProgram>
void ClipAndDraw(const Vertex& a, const Vertex& b, const Vertex& c, const Shading& sh,
                 const Target& t, WorldRasterizer::Stats& stats) {
    int outside[3] = {0, 0, 0};
    const Vertex* tri[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
        for (int p = 0; p < kPlanes; ++p)
            if (PlaneDistance(p, tri[i]->clip) < 0) outside[i] |= 1 << p;
    if ((outside[0] | outside[1] | outside[2]) == 0) {
        RasterTriangle<kProgram>(a, b, c, sh, t, stats);
        return;
    }
    // A shared bit means all three corners lie beyond the same plane. Corners outside different
    // planes may still span the view and have to be cut.
    if (outside[0] & outside[1] & outside[2]) return;
    // Each plane adds at most one corner.
    std::array<Vertex, 3 + kPlanes> poly{a, b, c};
    std::array<Vertex, 3 + kPlanes> next;
    int n = 3;
    for (int p = 0; p < kPlanes && n >= 3; ++p) {
        // New corners lie between old ones, so a plane that no original corner was outside of
        // needs no cut.
        if (((outside[0] | outside[1] | outside[2]) & (1 << p)) == 0) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vertex& cur = poly[static_cast<std::size_t>(i)];
            const Vertex& nxt = poly[static_cast<std::size_t>((i + 1) % n)];
            const float dc = PlaneDistance(p, cur.clip), dn = PlaneDistance(p, nxt.clip);
            if (dc >= 0) next[static_cast<std::size_t>(m++)] = cur;
            // The edge crosses the plane. One distance is negative and the other is not, so the
            // divisor cannot be zero: distances 3 and -1 put the new corner 3/4 of the way along.
            if ((dc >= 0) != (dn >= 0))
                next[static_cast<std::size_t>(m++)] = Mix(cur, nxt, dc / (dc - dn));
        }
        n = m;
        std::swap(poly, next);
    }
    // The cut polygon is convex, so a fan from its first corner covers it: 5 corners give 3
    // triangles, fewer than 3 give none.
    for (int i = 1; i + 1 < n; ++i)
        RasterTriangle<kProgram>(poly[0], poly[static_cast<std::size_t>(i)],
                                 poly[static_cast<std::size_t>(i + 1)], sh, t, stats);
}

// `toClip` has to lead from the space `p` is in to clip space; the callers pass model, world or
// view positions with the matrix to match.
Vertex MakeVertex(const Matrix4x4& toClip, Vector3 p, Vector2 uv, Vector2 lightUv, Color c) {
    Vertex v;
    v.clip = toClip * Vector4(p, 1);
    v.a = {uv.x, uv.y, lightUv.x, lightUv.y, c.r, c.g, c.b, c.a};
    return v;
}

}  // namespace

// Buffers kept between calls so that their memory is reused. Nothing in them carries over: each is
// reset before it is filled.
struct WorldRasterizer::Scratch {
    std::vector<float> depth;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> positions;
    std::vector<std::pair<float, const Particle*>> particles;
};

WorldRasterizer::WorldRasterizer() : scratch_(std::make_unique<Scratch>()) {}
// Defined here because the unique_ptr needs Scratch as a complete type.
WorldRasterizer::~WorldRasterizer() = default;

WorldRasterizer::Stats WorldRasterizer::Draw(const Camera& camera, const DrawItems& items,
                                             Texture2D& target) {
    return Draw(camera.WorldToCameraMatrix(), camera.ProjectionMatrix(), items, target);
}

// Each distinct line is logged once, so an item drawn every frame does not flood the log.
void WorldRasterizer::Warn(const std::string& line) {
    if (warned_.insert(line).second) Log::Warning(line);
}

WorldRasterizer::Stats WorldRasterizer::Draw(const Matrix4x4& view, const Matrix4x4& projection,
                                             const DrawItems& items, Texture2D& target) {
    Stats stats;
    Scratch& s = *scratch_;
    const std::size_t count = static_cast<std::size_t>(target.Width()) * target.Height();
    // Any finite depth is nearer than infinity, so the first surface at a pixel passes the test.
    s.depth.assign(count, std::numeric_limits<float>::infinity());
    const Target t{target.EditPixels().data(), s.depth.data(), target.Width(), target.Height()};
    const Matrix4x4 viewProjection = projection * view;

    for (const DrawItem& item : items) {
        if (!item.material) continue;
        const Material& m = *item.material;
        const MaterialPropertyBlock* block = item.properties;
        const Shading sh = MakeShading(item);
        const Color tint = ColorOf(m, block);
        // The main texture's placement (and an atlas sprite's, ScaleTexcoord) on the mesh's uv.
        Vector2 scale = m.GetTextureScale("_MainTex"), offset = m.GetTextureOffset("_MainTex");
        if (m.HasProperty("_WidthRate")) {
            const float wr = m.GetFloat("_WidthRate"), hr = m.GetFloat("_HeightRate");
            // Uses the scale before it is multiplied by the rates, which makes the whole (uv *
            // rate + shift) * scale + offset. With scale, rate and shift 0.5 and offset 0.25, u 1
            // becomes 0.75.
            offset = {offset.x + m.GetFloat("_XOffset") * scale.x,
                      offset.y + m.GetFloat("_YOffset") * scale.y};
            scale = {scale.x * wr, scale.y * hr};
        }
        // Fog textures are read at the mesh's own uv.
        if (sh.program == Program::Fog) {
            scale = {1, 1};
            offset = {0, 0};
        }
        const Vector4 lso = item.lightmapScaleOffset;
        s.vertices.clear();
        s.indices.clear();
        // Enough for positions already in the world; the branch for meshes that are not posed that
        // way puts a model matrix in.
        Matrix4x4 toClip = viewProjection;

        switch (item.kind) {
            case DrawItem::Kind::Mesh:
            case DrawItem::Kind::SkinnedMesh: {
                const Mesh* mesh = item.mesh;
                // Leaves the indices empty, so the item is passed over after the switch.
                if (!mesh) break;
                const std::size_t n = mesh->vertices.size();
                s.positions.assign(mesh->vertices.begin(), mesh->vertices.end());
                // Weights that do not match the vertices one to one are ignored, which sends a
                // skinned mesh down the other branch with its own transform.
                const bool weighted = mesh->boneWeights.size() == n;
                if (item.kind == DrawItem::Kind::SkinnedMesh && weighted) {
                    // Posed on the CPU: each vertex the weighted sum of its bones' matrices
                    // (already in the world).
                    const auto& skin = item.skinning;
                    for (std::size_t i = 0; i < n; ++i) {
                        const BoneWeight& bw = mesh->boneWeights[i];
                        const Vector3 p = mesh->vertices[i];
                        Vector3 sum;
                        const int idx[4] = {bw.boneIndex0, bw.boneIndex1, bw.boneIndex2,
                                            bw.boneIndex3};
                        const float wt[4] = {bw.weight0, bw.weight1, bw.weight2, bw.weight3};
                        for (int k = 0; k < 4; ++k)
                            if (wt[k] != 0 && idx[k] >= 0 &&
                                static_cast<std::size_t>(idx[k]) < skin.size())
                                sum += skin[static_cast<std::size_t>(idx[k])].MultiplyPoint3x4(p) *
                                       wt[k];
                        s.positions[i] = sum;
                    }
                } else {
                    // GPU skinning: the material's bone palette (three rows per bone) poses
                    // the vertices relative to the driver; "_WorldTransform" places them.
                    std::vector<Vector4> fromBlock;
                    // An empty array counts as absent, so the material's palette takes over.
                    if (block) fromBlock = block->GetVectorArray("BonePalette");
                    const std::vector<Vector4>& palette =
                        !fromBlock.empty() ? fromBlock : m.GetVectorArray("BonePalette");
                    Matrix4x4 model = item.localToWorld;
                    if (!palette.empty() && weighted) {
                        const std::size_t bones = palette.size() / 3;
                        int bad = -1;
                        // Every index is checked before any vertex is posed, because the posing
                        // loop reads the palette without a test. With 20 bones the highest index,
                        // 19, reads rows 57 to 59.
                        for (const BoneWeight& bw : mesh->boneWeights)
                            for (int k :
                                 {bw.boneIndex0, bw.boneIndex1, bw.boneIndex2, bw.boneIndex3})
                                if (k < 0 || static_cast<std::size_t>(k) >= bones) bad = k;
                        if (bad >= 0) {
                            Warn("Material '" + m.Name() + "': bone index " + std::to_string(bad) +
                                 " is outside its BonePalette of " + std::to_string(bones) +
                                 " bones; the mesh is drawn unposed");
                        } else {
                            for (std::size_t i = 0; i < n; ++i) {
                                const BoneWeight& bw = mesh->boneWeights[i];
                                const Vector4 p(mesh->vertices[i], 1);
                                const int idx[4] = {bw.boneIndex0, bw.boneIndex1, bw.boneIndex2,
                                                    bw.boneIndex3};
                                const float wt[4] = {bw.weight0, bw.weight1, bw.weight2,
                                                     bw.weight3};
                                Vector3 sum;
                                for (int k = 0; k < 4; ++k) {
                                    if (wt[k] == 0) continue;
                                    const std::size_t r = static_cast<std::size_t>(idx[k]) * 3;
                                    // Each row dotted with (x, y, z, 1) gives one coordinate, the
                                    // row's fourth value being the translation.
                                    sum += Vector3{Vector4::Dot(palette[r], p),
                                                   Vector4::Dot(palette[r + 1], p),
                                                   Vector4::Dot(palette[r + 2], p)} *
                                           wt[k];
                                }
                                s.positions[i] = sum;
                            }
                            // Reached only when the posing was done; an unposed mesh keeps the
                            // item's transform.
                            if (block && block->HasMatrix("_WorldTransform"))
                                model = block->GetMatrix("_WorldTransform");
                        }
                    }
                    toClip = viewProjection * model;
                }
                for (std::size_t i = 0; i < n; ++i) {
                    // The same uv feeds the main texture and the lightmap, each through its own
                    // scale and offset.
                    const Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2{};
                    const Color c = i < mesh->colors.size() ? Times(mesh->colors[i], tint) : tint;
                    s.vertices.push_back(
                        MakeVertex(toClip, s.positions[i],
                                   {uv.x * scale.x + offset.x, uv.y * scale.y + offset.y},
                                   {uv.x * lso.x + lso.z, uv.y * lso.y + lso.w}, c));
                }
                for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                    const int a = mesh->triangles[i], b = mesh->triangles[i + 1],
                              c = mesh->triangles[i + 2];
                    // A triangle that names a missing vertex is dropped alone; the rest of the
                    // mesh is still drawn.
                    if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= n ||
                        static_cast<std::size_t>(b) >= n || static_cast<std::size_t>(c) >= n)
                        continue;
                    s.indices.insert(s.indices.end(),
                                     {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                      static_cast<std::uint32_t>(c)});
                }
                break;
            }
            case DrawItem::Kind::Particles: {
                if (!item.particles) break;
                // Back to front, each a square facing the camera in its own space.
                s.particles.clear();
                for (const Particle& p : item.particles->Particles()) {
                    const Vector3 c = view.MultiplyPoint3x4(item.particles->WorldPosition(p));
                    s.particles.emplace_back(c.z, &p);
                }
                // The camera looks down negative z, so ascending order puts -10 before -2. The
                // stable sort leaves particles of equal depth in the order the system lists them.
                std::stable_sort(s.particles.begin(), s.particles.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& entry : s.particles) {
                    const Particle* p = entry.second;
                    const Vector3 c = view.MultiplyPoint3x4(item.particles->WorldPosition(*p));
                    const float h = 0.5f * p->startSize;
                    const Color col = Times(p->startColor, tint);
                    const auto base = static_cast<std::uint32_t>(s.vertices.size());
                    const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                    for (const Vector2 k : corners) {
                        const Vector2 uv{(k.x + 1) * 0.5f, (k.y + 1) * 0.5f};
                        // The corners are spread in view space, so only the projection is left to
                        // apply; a size of 2 reaches 1 to each side of the centre.
                        s.vertices.push_back(MakeVertex(
                            projection, {c.x + k.x * h, c.y + k.y * h, c.z},
                            {uv.x * scale.x + offset.x, uv.y * scale.y + offset.y}, uv, col));
                    }
                    s.indices.insert(s.indices.end(),
                                     {base, base + 1, base + 2, base + 2, base + 3, base});
                }
                break;
            }
            case DrawItem::Kind::Line: {
                for (const StripVertex& v : item.strip)
                    s.vertices.push_back(
                        MakeVertex(viewProjection, v.position,
                                   {v.uv.x * scale.x + offset.x, v.uv.y * scale.y + offset.y}, v.uv,
                                   Times(v.color, tint)));
                // Vertices come in pairs, and two neighbouring pairs make a quad: 6 vertices give
                // i = 0 and 2, hence 4 triangles. A single vertex left at the end is not used.
                for (std::uint32_t i = 0; i + 3 < s.vertices.size(); i += 2)
                    s.indices.insert(s.indices.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
                break;
            }
        }
        if (s.indices.empty()) continue;
        // Counts items that yielded triangles, whether or not a pixel was drawn.
        ++stats.items;
        for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const Vertex& a = s.vertices[s.indices[i]];
            const Vertex& b = s.vertices[s.indices[i + 1]];
            const Vertex& c = s.vertices[s.indices[i + 2]];
            // The program is picked per triangle as a template argument, which keeps the test out
            // of the pixel loop.
            if (sh.program == Program::Fog)
                ClipAndDraw<Program::Fog>(a, b, c, sh, t, stats);
            else
                ClipAndDraw<Program::Standard>(a, b, c, sh, t, stats);
        }
    }
    return stats;
}

// Answers the fog's colour at `uv` through the same mixing the drawn pixels use, before vertex
// colours and lightmap. For a material that is not fog the sample stays zero, so the answer is
// transparent black.
Color WorldRasterizer::FogColor(const Material& material, const MaterialPropertyBlock* properties,
                                Vector2 uv) {
    DrawItem item;
    item.material = &material;
    item.properties = properties;
    const Shading sh = MakeShading(item);
    float s[4] = {0, 0, 0, 0};
    if (sh.program == Program::Fog) FogMix(sh, uv.x, uv.y, s);
    return Times({s[0], s[1], s[2], s[3]}, ColorOf(material, properties));
}

}  // namespace engine
