// Per-frame cost of the recycling lists while they scroll on by momentum, with the view full.
//
// WrapScrollView: 100 000 items, 3 per line, lines 100 high in a view of 1 000 (10 lines plus
// the 2 kept beyond it, 36 cells). The momentum is held at 2 000 units per second (60 frames a
// second: a line wraps every three frames), and turns round every 10 000 frames so the run
// stays inside the data. Goal: at most 20 µs a frame, and exactly the lines that wrapped are
// re-bound: binds_per_wrapped_line reads 3 (one bind per cell), lines_wrapped_per_frame comes
// from the distance scrolled.
//
// FreeScrollView: 1 000 lines of 60 in a view of 500 (16 items alive), likewise, turning round
// every 1 500 frames (before it runs out of older lines); it re-fills one item per wrap.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "engine/transform.h"
#include "toolkit/box_collider.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_sprite.h"
#include "ui/lists/free_scroll_view.h"
#include "ui/lists/list_components.h"
#include "ui/lists/wrap_scroll_view.h"

namespace {

constexpr float kSpeed = 2000;  // units per second

struct Screen {
    Screen() {
        engine::RuntimeOptions o;
        o.clock = engine::ClockMode::Fixed;
        o.fixedDt = 1.0 / 60.0;
        runtime = std::make_unique<engine::Runtime>(o);
        toolkit::ToolkitComponents::Register();
        shell::ListComponents::Register();
        texture = std::make_unique<engine::Texture2D>("atlas", 8, 8);
        atlas = std::make_unique<engine::SpriteAtlas>("ui");
        atlas->SetTexture(texture.get());
        atlas->AddSprite(std::make_unique<engine::Sprite>("plain", engine::Rect{0, 0, 8, 8}));
        root = engine::SceneObject::Create("UI Root");
        root->AddComponent<toolkit::UIRoot>();
        engine::SceneObject* cam = engine::SceneObject::Create("Camera");
        cam->GetTransform().SetParent(&root->GetTransform(), false);
        cam->AddComponent<toolkit::UICamera>();
    }
    engine::SceneObject* View(const char* name, float w, float h) {
        engine::SceneObject* view = engine::SceneObject::Create(name);
        view->GetTransform().SetParent(&root->GetTransform(), false);
        auto* panel = view->AddComponent<toolkit::UIPanel>();
        panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
        panel->SetBaseClipRegion({0, 0, w, h});
        panel->SetClipSoftness({0, 0});
        return view;
    }
    // An inactive cell template outside the screen: a sprite.
    engine::SceneObject* Cell(int w, int h, toolkit::Pivot pivot) {
        engine::SceneObject* cell = engine::SceneObject::Create("Cell");
        auto* s = cell->AddComponent<toolkit::UISprite>();
        s->SetAtlas(atlas.get());
        s->SetSpriteName("plain");
        s->SetDimensions(w, h);
        s->SetPivot(pivot);
        cell->SetActive(false);
        return cell;
    }

    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::SpriteAtlas> atlas;
    engine::SceneObject* root = nullptr;
};

void BM_WrapScrollViewMomentum(benchmark::State& state) {
    Screen s;
    engine::SceneObject* view = s.View("List", 300, 1000);
    auto* list = view->AddComponent<shell::WrapScrollView>();
    list->movement = toolkit::UIScrollView::Movement::Vertical;
    list->dragEffect = toolkit::UIScrollView::DragEffect::Momentum;
    list->cellCountPerGrid = 3;
    list->cellHeight = 100;
    list->ItemRenderer = engine::Handle<engine::Object>(s.Cell(90, 90, toolkit::Pivot::Center));
    std::int64_t binds = 0;
    list->onInitializeItem = [&binds](engine::SceneObject*, int, int) { ++binds; };
    list->SetDataSize(100000);
    list->RefreshList();
    for (int i = 0; i < 3; ++i) s.runtime->Step();
    // Momentum moves the content after a press has been let go.
    list->Press(true);
    list->Press(false);
    binds = 0;
    const float startY = view->GetTransform().LocalPosition().y;
    float travelled = 0, lastY = startY;
    std::int64_t frames = 0;
    float direction = 1;
    for (auto _ : state) {
        if (frames % 10000 == 0 && frames > 0) direction = -direction;
        list->SetCurrentMomentum({0, direction * kSpeed, 0});
        s.runtime->Step();
        const float y = view->GetTransform().LocalPosition().y;
        travelled += std::fabs(y - lastY);
        lastY = y;
        ++frames;
    }
    const double wrapped = travelled / 100.0;
    state.counters["binds_per_frame"] = static_cast<double>(binds) / static_cast<double>(frames);
    state.counters["lines_wrapped_per_frame"] = wrapped / static_cast<double>(frames);
    state.counters["binds_per_wrapped_line"] =
        wrapped > 0 ? static_cast<double>(binds) / wrapped : 0;
    state.counters["lines_alive"] = static_cast<double>(list->GetGridList().size());
    state.counters["cells_alive"] = static_cast<double>(list->CacheItemList().size());
}
BENCHMARK(BM_WrapScrollViewMomentum)->Unit(benchmark::kMicrosecond);

void BM_FreeScrollViewMomentum(benchmark::State& state) {
    Screen s;
    engine::SceneObject* view = s.View("Chat", 300, 500);
    view->GetTransform().SetLocalPosition({0, -250, 0});
    view->GetComponent<toolkit::UIPanel>()->SetBaseClipRegion({0, 250, 300, 500});
    auto* list = view->AddComponent<shell::FreeScrollView>();
    list->movement = toolkit::UIScrollView::Movement::Vertical;
    list->dragEffect = toolkit::UIScrollView::DragEffect::Momentum;
    list->restrictWithinPanel = false;
    engine::SceneObject* container = engine::SceneObject::Create("Container");
    container->GetTransform().SetParent(&view->GetTransform(), false);
    list->container =
        engine::Handle<toolkit::UIWidget>(container->AddComponent<toolkit::UIWidget>());
    list->itemTemplate = engine::Handle<engine::Object>(s.Cell(300, 60, toolkit::Pivot::Top));
    std::int64_t fills = 0;
    list->onSetData = [&fills](engine::SceneObject*, int) { ++fills; };
    for (int i = 0; i < 2; ++i) s.runtime->Step();
    list->AdjustHeight(500);
    list->Init(1000);
    list->Press(true);
    list->Press(false);
    fills = 0;
    std::int64_t frames = 0;
    float direction = -1;  // older lines first
    float travelled = 0, lastY = view->GetTransform().LocalPosition().y;
    for (auto _ : state) {
        if (frames % 1500 == 0 && frames > 0) direction = -direction;
        list->SetCurrentMomentum({0, direction * kSpeed, 0});
        s.runtime->Step();
        const float y = view->GetTransform().LocalPosition().y;
        travelled += std::fabs(y - lastY);
        lastY = y;
        ++frames;
    }
    state.counters["fills_per_frame"] = static_cast<double>(fills) / static_cast<double>(frames);
    state.counters["lines_passed_per_frame"] = travelled / 60.0 / static_cast<double>(frames);
    state.counters["items_alive"] = static_cast<double>(list->msgList.size());
}
BENCHMARK(BM_FreeScrollViewMomentum)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
