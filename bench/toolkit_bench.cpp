// Per-frame cost of a static toolkit screen once built: 10 panels of 100 widgets each (sliced
// and simple sprites from one atlas). Goal: one frame of the loop costs at most 2 µs per panel,
// with no widget refilled (fills_per_frame 0). Also measured: the same frame plus handing the
// batches to the rasterizer (DrawSources::Collect copies every vertex into the draw list), and
// a frame in which one widget changes (one refill).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "engine/transform.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_sprite.h"

namespace {

// Screen builds kPanels x kWidgetsPerPanel = 1000 sprites. Changing kPanels also changes the
// divisor in Report, and sprites[555] in the last benchmark needs at least 556 of them.
constexpr int kPanels = 10;
constexpr int kWidgetsPerPanel = 100;

// Owns the runtime, the texture and the atlas, and builds the whole scene in its constructor. The
// sprites vector holds plain pointers to components that belong to the scene objects, in creation
// order: widget i of panel p is at p * 100 + i.
struct Screen {
    Screen() {
        engine::RuntimeOptions o;
        // With a fixed clock a step stands for 1/60 s of scene time however long it really takes,
        // so the work per frame does not depend on the speed of the machine.
        o.clock = engine::ClockMode::Fixed;
        o.fixedDt = 1.0 / 60.0;
        runtime = std::make_unique<engine::Runtime>(o);
        // Component types are registered before the first AddComponent below.
        toolkit::ToolkitComponents::Register();
        texture = std::make_unique<engine::Texture2D>("atlas", 64, 64);
        atlas = std::make_unique<engine::SpriteAtlas>("ui");
        atlas->SetTexture(texture.get());
        // The borders of 8 leave a 16 x 16 centre in the 32 x 32 sprite, which gives the sliced
        // widgets real corners, edges and a middle to build.
        atlas->AddSprite(std::make_unique<engine::Sprite>("frame", engine::Rect{0, 0, 32, 32},
                                                          engine::Vector2{0.5f, 0.5f},
                                                          engine::SpriteBorder{8, 8, 8, 8}));
        atlas->AddSprite(std::make_unique<engine::Sprite>("icon", engine::Rect{32, 0, 32, 32}));
        engine::SceneObject* root = engine::SceneObject::Create("UI Root");
        root->AddComponent<toolkit::UIRoot>();
        engine::SceneObject* cam = engine::SceneObject::Create("Camera");
        cam->GetTransform().SetParent(&root->GetTransform(), false);
        cam->AddComponent<toolkit::UICamera>();
        for (int p = 0; p < kPanels; ++p) {
            engine::SceneObject* po = engine::SceneObject::Create("Panel" + std::to_string(p));
            po->GetTransform().SetParent(&root->GetTransform(), false);
            auto* panel = po->AddComponent<toolkit::UIPanel>();
            panel->SetDepth(p);
            // The odd panels, five of the ten, clip softly, so both the clipped and the plain path
            // are part of the measured frame.
            if (p % 2) {
                panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
                panel->SetBaseClipRegion({0, 0, 1200, 700});
            }
            for (int i = 0; i < kWidgetsPerPanel; ++i) {
                engine::SceneObject* wo = engine::SceneObject::Create("W");
                wo->GetTransform().SetParent(&po->GetTransform(), false);
                // Ten columns 110 apart and ten rows 60 apart. Widget 37 is in column 7, row 3, so
                // x = 770 - 500 = 270 and y = 180 - 300 = -120. At 100 x 50 the widgets leave gaps
                // of 10 and do not overlap.
                wo->GetTransform().SetLocalPosition({static_cast<float>((i % 10) * 110 - 500),
                                                     static_cast<float>((i / 10) * 60 - 300), 0});
                auto* s = wo->AddComponent<toolkit::UISprite>();
                s->SetAtlas(atlas.get());
                // Sliced and simple sprites alternate, 50 of each in a panel.
                bool sliced = i % 2 == 0;
                s->SetSpriteName(sliced ? "frame" : "icon");
                s->SetType(sliced ? toolkit::UIBasicSprite::Type::Sliced
                                  : toolkit::UIBasicSprite::Type::Simple);
                s->SetDimensions(100, 50);
                s->SetDepth(i);
                sprites.push_back(s);
            }
        }
        // Two full frames run before any timing, so building the geometry for the first time stays
        // out of the results. The benchmarks read Fills() after this point.
        FrameAndCollect();
        FrameAndCollect();
    }
    void Frame() { runtime->Step(); }
    void FrameAndCollect() {
        runtime->Step();
        // The list is reused between frames. Emptying it first means the calls and vertices read
        // from it belong to one frame only.
        list.Clear();
        runtime->Drawing().Collect(list, {1920, 1080});
    }
    // A running total that includes the fills done while the screen was built, so callers use the
    // difference between two readings.
    std::uint64_t Fills() const {
        std::uint64_t n = 0;
        for (auto* s : sprites) n += s->fillCount();
        return n;
    }

    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::SpriteAtlas> atlas;
    std::vector<toolkit::UISprite*> sprites;
    engine::DrawList list;
};

void Report(benchmark::State& state, std::uint64_t fills) {
    // The rate is iterations * 10 * 1e-6 per second, and the inversion turns it into microseconds
    // per panel. For example, 1000 frames in 0.02 s give 0.01 / 0.02 = 0.5, inverted 2 µs per
    // panel.
    state.counters["us_per_panel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPanels * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fills_per_frame"] =
        static_cast<double>(fills) / static_cast<double>(state.iterations());
}

void BM_StaticToolkitScreen(benchmark::State& state) {
    Screen screen;
    std::uint64_t before = screen.Fills();
    for (auto _ : state) screen.Frame();
    Report(state, screen.Fills() - before);
}
BENCHMARK(BM_StaticToolkitScreen);

void BM_StaticToolkitScreenWithCollect(benchmark::State& state) {
    Screen screen;
    std::uint64_t before = screen.Fills();
    std::size_t vertices = 0;
    for (auto _ : state) {
        screen.FrameAndCollect();
        benchmark::DoNotOptimize(screen.list.Calls().size());
    }
    // Counted after the loop, outside the timing. The list then holds the last frame, so these are
    // vertices per frame and not a sum over the run.
    for (const auto& c : screen.list.Calls()) vertices += c.vertices.size();
    Report(state, screen.Fills() - before);
    state.counters["draw_calls"] = static_cast<double>(screen.list.Calls().size());
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_StaticToolkitScreenWithCollect);

void BM_ToolkitScreenOneWidgetChanging(benchmark::State& state) {
    Screen screen;
    std::uint64_t before = screen.Fills();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        // Index 555 is widget 55 of panel 5, a simple sprite in a clipped panel. The colour
        // differs from the one set in the iteration before, so no frame repeats the value already
        // there.
        screen.sprites[555]->SetColor(flip ? engine::Color{1, 0, 0, 1} : engine::Color::White());
        screen.Frame();
        benchmark::DoNotOptimize(screen.list.Calls().size());
    }
    Report(state, screen.Fills() - before);
}
BENCHMARK(BM_ToolkitScreenOneWidgetChanging);

}  // namespace

BENCHMARK_MAIN();
