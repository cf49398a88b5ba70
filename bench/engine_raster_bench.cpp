// The software rasterizer and the text layout. Goals: a 1280×720 frame of 200 nine-sliced
// sprites (9 quads each, 128×80 pixels, bilinear, half of them translucent) and 50 labels in
// at most 15 ms on one core; laying out 10 000 characters in at most 2 ms. The world row draws
// a 1280×720 map scene through a tilted orthographic camera: a textured ground over the whole
// view, 60 opaque boxes, a 40-point line and the fog plane over everything (bilinear,
// cross-fading its two textures), for comparison with the UI frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/draw_item.h"
#include "engine/draw_list.h"
#include "engine/material.h"
#include "engine/matrix4x4.h"
#include "engine/mesh.h"
#include "engine/quaternion.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/world_rasterizer.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/texture2d.h"

namespace {

using namespace engine;

// The UI-frame and the layout benchmarks depend on this file; the world benchmark draws no text
// and runs without it.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<Font> LoadFont() {
    auto bytes = base::ReadAllBytes(kFontPath);
    // An unreadable file and a failed decode both end as a null pointer, which the callers must
    // test before they use the font.
    if (!bytes) return nullptr;
    auto font = Font::Decode("bench", std::move(*bytes), kFontPath);
    return font ? std::move(*font) : nullptr;
}

// A 64×64 button-like sprite: a lighter rim 12 pixels wide, a translucent edge.
std::unique_ptr<Texture2D> SpriteAtlas() {
    auto t = std::make_unique<Texture2D>("atlas", 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The far rim starts at 64 - 12 = 52, so columns 52 to 63 mirror columns 0 to 11. The
            // outermost texels lie inside the rim, which is why their half alpha is chosen only in
            // the rim's branch.
            const bool rim = x < 12 || y < 12 || x >= 52 || y >= 52;
            const bool edge = x == 0 || y == 0 || x == 63 || y == 63;
            t->SetPixel(
                x, y, rim ? Color(0.8f, 0.7f, 0.4f, edge ? 0.5f : 1) : Color(0.3f, 0.3f, 0.4f, 1));
        }
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

// Nine quads: corners keep the border's size, edges and centre stretch.
void NineSlice(DrawCall& call, Rect r, float border, float uvBorder, Color color) {
    // Four cut positions per axis bound three strips. For x = 100, width 128 and border 12 they
    // are 100, 112, 216 and 228, so the middle strip is 104 pixels wide. The rectangle must be at
    // least two borders wide and high, or the strips would overlap.
    const float xs[4] = {r.x, r.x + border, r.XMax() - border, r.XMax()};
    const float ys[4] = {r.y, r.y + border, r.YMax() - border, r.YMax()};
    const float us[4] = {0, uvBorder, 1 - uvBorder, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Taken before the four pushes, so the indices stay right when the call already holds
            // vertices. Quads share no vertices: one sprite adds 36 vertices and 54 indices.
            const auto b = static_cast<std::uint32_t>(call.vertices.size());
            call.vertices.push_back({{xs[i], ys[j]}, {us[i], us[j]}, color});
            call.vertices.push_back({{xs[i + 1], ys[j]}, {us[i + 1], us[j]}, color});
            call.vertices.push_back({{xs[i + 1], ys[j + 1]}, {us[i + 1], us[j + 1]}, color});
            call.vertices.push_back({{xs[i], ys[j + 1]}, {us[i], us[j + 1]}, color});
            call.indices.insert(call.indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
        }
}

void BM_RasterizeUiFrame(benchmark::State& state) {
    auto font = LoadFont();
    if (!font) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed to keep the null font from being used below.
        state.SkipWithError("DejaVu Sans is not installed (scripts/install-deps.sh)");
        return;
    }
    auto atlas = SpriteAtlas();
    DrawList list;
    std::uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same scene on each
    // run. The shift drops the low bits, which repeat soonest in such a generator. The result lies
    // in 0 to range - 1: for 1280 - 128 it is at most 1151, which keeps a sprite's right edge at
    // 1279 or less.
    auto next = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 200; ++i) {
        DrawCall& call = list.Add();
        call.texture = atlas.get();
        call.color = i % 2 ? Color(1, 1, 1, 0.8f) : Color::White();
        // The uv border of 12/64 matches the atlas's 12-texel rim, so corners map one texel to one
        // pixel while the middle stretches 40 texels over 104 pixels across and 56 down.
        NineSlice(call, Rect(next(1280 - 128), next(720 - 80), 128, 80), 12, 12.0f / 64,
                  Color::White());
    }
    for (int i = 0; i < 50; ++i) {
        TextSettings s;
        s.font = font.get();
        s.fontSize = 20;
        s.rect = Rect(next(1280 - 300), next(720 - 40), 300, 40);
        s.alignment = TextAnchor::MiddleCenter;
        // Layout happens here, before the timed loop, so the frame time covers drawing the label
        // quads but not arranging the text.
        TextGenerator::Layout("Label " + std::to_string(i) + ": Downloading resources", s)
            .AppendTo(list.Add(), Vector2{0, 0});
    }
    Texture2D screen("screen", 1280, 720);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        // Translucent sprites blend with what is already on the screen, so each frame must start
        // from the same black. The clearing is part of the measured time.
        Rasterizer::Clear(screen, Color::Black());
        pixels = Rasterizer::Draw(list, screen).pixels;
        benchmark::DoNotOptimize(screen.Pixels().data());
    }
    // The rate divides iterations / 1000 by the elapsed seconds, and the inversion turns that into
    // milliseconds per frame: 100 frames in 1.2 s give 0.1 / 1.2, inverted 12.
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pixels_blended"] = static_cast<double>(pixels);
}
BENCHMARK(BM_RasterizeUiFrame)->Unit(benchmark::kMillisecond);

// A box of side `size` standing on the ground at (x, z), its faces in three shades.
void AddBox(Mesh& m, float x, float z, float size) {
    // Corners 0 to 3 form the bottom and 4 to 7 the top, in the same order round the box. `size`
    // is half the side: 2 gives a box 4 units wide, deep and high.
    const Vector3 c[8] = {{x - size, 0, z - size},        {x + size, 0, z - size},
                          {x + size, 0, z + size},        {x - size, 0, z + size},
                          {x - size, 2 * size, z - size}, {x + size, 2 * size, z - size},
                          {x + size, 2 * size, z + size}, {x - size, 2 * size, z + size}};
    const int faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                             {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
    for (int f = 0; f < 6; ++f) {
        // Each face gets its own four vertices, 24 per box, because a corner shared between faces
        // could hold only one colour. The base offset lets many boxes share one mesh.
        const int base = static_cast<int>(m.vertices.size());
        for (int k : faces[f]) {
            m.vertices.push_back(c[k]);
            m.uv.push_back({0, 0});
            m.colors.push_back(Color(0.3f + 0.1f * f, 0.3f, 0.5f, 1));
        }
        m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
}

std::unique_ptr<Texture2D> Pattern(const char* name, int size) {
    auto t = std::make_unique<Texture2D>(name, size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The remainder runs from 0 to 31, so v covers 0 to 1 and green 0.5 to 0.8. At (1, 1)
            // it is 20 / 31, giving a green of about 0.69.
            const float v = static_cast<float>((x * 7 + y * 13) % 32) / 31.0f;
            t->SetPixel(x, y, Color(0.3f, 0.5f + 0.3f * v, 0.2f, 1));
        }
    t->filterMode = FilterMode::Bilinear;
    return t;
}

void BM_RasterizeWorldFrame(benchmark::State& state) {
    const float mapW = 192, mapH = 108;
    // A ground quad and a fog plane over the map, uv 0..1 from its south-west corner.
    const auto plane = [&](const char* name, float y) {
        auto m = std::make_unique<Mesh>(name);
        m->vertices = {{0, y, 0}, {mapW, y, 0}, {mapW, y, mapH}, {0, y, mapH}};
        m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        m->triangles = {0, 2, 1, 0, 3, 2};
        return m;
    };
    auto groundMesh = plane("ground", 0);
    auto fogMesh = plane("fog", 20);
    Mesh boxes("boxes");
    // Twelve columns 15 units apart and, by integer division, five rows 18 apart: centres run from
    // (10, 10) to (175, 82), inside the map. The box tops at height 4 stay below the fog plane at
    // 20.
    for (int i = 0; i < 60; ++i)
        AddBox(boxes, 10 + static_cast<float>(i % 12) * 15, 10 + static_cast<float>(i / 12) * 18,
               2);
    auto groundTex = Pattern("ground", 192);
    // Fog as a walk leaves it: full, with a cleared band that the second texture widens.
    const auto fogTexture = [](const char* name, int band) {
        auto t = std::make_unique<Texture2D>(name, 128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Distance in rows from a wavy centre line. At x = 0 the line is at row 64, so row
                // 73 has d = 9: half covered with band 8, fully clear with band 12. Such rows give
                // the cross-fade differing values to mix.
                const int d = std::abs(y - 64 - static_cast<int>(20 * std::sin(0.05f * x)));
                t->SetPixel(x, y, Color(0, 0, 0, d < band ? 0 : (d < band + 4 ? 0.5f : 1)));
            }
        t->filterMode = FilterMode::Bilinear;
        return t;
    };
    auto fog0 = fogTexture("fog0", 8);
    auto fog1 = fogTexture("fog1", 12);
    Material ground("ground"), solid("solid"), line("line"), fog("fog", "Custom/FogOfWar");
    ground.SetTexture("_MainTex", groundTex.get());
    fog.SetTexture("FogTex0", fog0.get());
    fog.SetTexture("FogTex1", fog1.get());
    fog.SetFloat("BlendFactor", 0.5f);
    fog.SetColor("_Color", Color(0.07f, 0.09f, 0.16f, 0.93f));

    // The items hold plain pointers to the materials and meshes above, which must therefore
    // outlive the timed loop.
    DrawItems items(4);
    items[0].material = &ground;
    items[0].mesh = groundMesh.get();
    items[1].material = &solid;
    items[1].mesh = &boxes;
    items[2].kind = DrawItem::Kind::Line;
    items[2].material = &line;
    items[2].renderQueue = 3000;
    for (int i = 0; i < 40; ++i) {
        const float x = 10 + static_cast<float>(i) * 4, z = 50 + 20 * std::sin(0.3f * i);
        // Two vertices per point, 1.4 units apart in z, make the ribbon. It lies half a unit above
        // the ground so the two do not share a depth.
        items[2].strip.push_back({{x, 0.5f, z - 0.7f}, {0, 0}, Color(1, 0.8f, 0.3f, 1)});
        items[2].strip.push_back({{x, 0.5f, z + 0.7f}, {0, 1}, Color(1, 0.8f, 0.3f, 1)});
    }
    items[3].material = &fog;
    items[3].mesh = fogMesh.get();
    items[3].renderQueue = 3000;

    // 55° down, looking north at the map's centre from 500 away, 92 units of height in view.
    const Quaternion rotation = Quaternion::Euler(55, 0, 0);
    const Vector3 forward = rotation * Vector3{0, 0, 1};
    const Vector3 eye = Vector3{mapW / 2, 0, mapH / 2} - forward * 500;
    // The camera looks along its own +z, while the projection expects the view along -z. The scale
    // flips that axis before the inversion, which puts the map's centre at z = -500 in view space,
    // between the near and far planes at 1 and 1000.
    const Matrix4x4 view =
        (Matrix4x4::TRS(eye, rotation, Vector3::One()) * Matrix4x4::Scale({1, 1, -1})).Inverse();
    const float aspect = 1280.0f / 720.0f;
    // The aspect must match the target's, or the scene is stretched. Half the width is 46 * 16 /
    // 9, about 81.8, so the map's 192 units run past both sides of the picture.
    const Matrix4x4 projection = Matrix4x4::Ortho(-46 * aspect, 46 * aspect, -46, 46, 1, 1000);

    WorldRasterizer world;
    Texture2D screen("screen", 1280, 720);
    WorldRasterizer::Stats stats;
    for (auto _ : state) {
        Rasterizer::Clear(screen, Color::Black());
        stats = world.Draw(view, projection, items, screen);
        benchmark::DoNotOptimize(screen.Pixels().data());
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["pixels_blended"] = static_cast<double>(stats.pixels);
}
BENCHMARK(BM_RasterizeWorldFrame)->Unit(benchmark::kMillisecond);

void BM_LayoutTenThousandCharacters(benchmark::State& state) {
    auto font = LoadFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed (scripts/install-deps.sh)");
        return;
    }
    std::string text;
    const char* words[] = {"update ",   "resources ", "download ", "the ",     "client ",
                           "version, ", "please ",    "check ",    "network\n"};
    // One round of the nine words is 67 characters and ends in a line break, so the text holds 149
    // breaks. The last word may overshoot the length, and the resize below cuts it to exactly 10
    // 000.
    for (int i = 0; text.size() < 10000; ++i) text += words[i % 9];
    text.resize(10000);
    TextSettings s;
    s.font = font.get();
    s.fontSize = 18;
    // The height is far beyond what the text needs, so the layout is not limited by running out of
    // room.
    s.rect = Rect(0, 0, 600, 100000);
    // The text contains no tags, so this times the rich-text path on plain characters.
    s.richText = true;
    TextGenerator::Layout(text, s);  // glyphs rendered once, as a running game has them
    std::size_t quads = 0;
    for (auto _ : state) {
        TextLayout l = TextGenerator::Layout(text, s);
        quads = l.quads.size();
        benchmark::DoNotOptimize(l.quads.data());
    }
    state.counters["ms_per_layout"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_LayoutTenThousandCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
