// Costs of the render effects. Goals: a full brush pass over the fog grid and GetFogData of
// all 16 384 cells each at most 1 ms; one frame's brush step (1024 cells) at most 50 µs; the
// bone palette of 60 bones at most 5 µs a frame; 1 000 particles advanced a frame at most
// 50 µs.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/base64.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/particle_system.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/texture2d.h"
#include "render/fog/fog_grid.h"
#include "render/skinning/gpu_animation.h"

namespace {

using shell::BrushStamp;
using shell::FogBrush;
using shell::FogGrid;

std::shared_ptr<const FogBrush> Brush(int side) {
    auto b = std::make_shared<FogBrush>();
    b->width = b->height = side;
    b->alpha.resize(static_cast<std::size_t>(side * side));
    for (std::size_t i = 0; i < b->alpha.size(); ++i) b->alpha[i] = static_cast<float>(i % 97) / 96;
    return b;
}

// A pass that covers every cell: the stamp of a 128 × 128 brush at the centre, then the grid
// written into a fog texture, as the pass's last frame does.
void BM_FogFullBrushPass(benchmark::State& state) {
    FogGrid grid;
    engine::Texture2D tex("fog", FogGrid::kSide, FogGrid::kSide);
    const auto brush = Brush(FogGrid::kSide);
    for (auto _ : state) {
        grid.Reset();
        BrushStamp stamp(brush, {0.5f, 0.5f});
        benchmark::DoNotOptimize(stamp.Finish(grid));
        grid.WriteTo(tex);
    }
}
BENCHMARK(BM_FogFullBrushPass)->Unit(benchmark::kMicrosecond);

// Frames of a pass as the fog plane runs them: a brush step of 1024 cells, then (when asked) the
// write of the grid into the texture that fades in.
void FogPassFrames(benchmark::State& state, bool writeTexture) {
    FogGrid grid;
    engine::Texture2D texture("fog", FogGrid::kSide, FogGrid::kSide);
    const auto brush = Brush(FogGrid::kSide);
    std::unique_ptr<BrushStamp> stamp;
    for (auto _ : state) {
        state.PauseTiming();
        if (!stamp || stamp->Done()) {
            grid.Reset();
            stamp = std::make_unique<BrushStamp>(brush, engine::Vector2{0.5f, 0.5f});
        }
        state.ResumeTiming();
        for (int k = 0; k < 1024 && stamp->Next(grid); ++k) {
        }
        if (writeTexture) {
            grid.WriteTo(texture);
            benchmark::DoNotOptimize(texture.Pixels().data());
        }
    }
}
void BM_FogBrushStepPerFrame(benchmark::State& state) {
    FogPassFrames(state, false);
}
BENCHMARK(BM_FogBrushStepPerFrame)->Unit(benchmark::kMicrosecond);
void BM_FogBrushStepAndTextureWrite(benchmark::State& state) {
    FogPassFrames(state, true);
}
BENCHMARK(BM_FogBrushStepAndTextureWrite)->Unit(benchmark::kMicrosecond);

// GetFogData when every cell differs from the data last given.
void BM_FogGetFogDataAllCells(benchmark::State& state) {
    FogGrid grid;
    std::vector<std::uint8_t> bytes(FogGrid::kCells, 255);
    grid.SetFogData(base::Base64Encode(base::ByteView(bytes.data(), bytes.size())));
    for (int i = 0; i < FogGrid::kCells; ++i) grid.SetAlpha(i, static_cast<float>(i % 200) / 255);
    std::size_t length = 0;
    for (auto _ : state) {
        const std::string json = grid.GetFogData();
        length = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["json_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_FogGetFogDataAllCells)->Unit(benchmark::kMicrosecond);

// SetFogData of a full grid (decode and fill).
void BM_FogSetFogData(benchmark::State& state) {
    FogGrid grid;
    std::vector<std::uint8_t> bytes(FogGrid::kCells);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
    const std::string text = base::Base64Encode(base::ByteView(bytes.data(), bytes.size()));
    for (auto _ : state) benchmark::DoNotOptimize(grid.SetFogData(text).IsOk());
}
BENCHMARK(BM_FogSetFogData)->Unit(benchmark::kMicrosecond);

engine::RuntimeOptions Options() {
    engine::RuntimeOptions o;
    o.clock = engine::ClockMode::Fixed;
    o.fixedDt = 1.0 / 60.0;
    return o;
}

// The palette of a 60-bone skeleton (ten limbs of six bones under a root), posed: one
// WritePalette per frame.
void BM_SkinningPalette60Bones(benchmark::State& state) {
    engine::Runtime rt(Options());
    auto* driver = engine::SceneObject::Create("Driver");
    driver->SetActive(false);
    auto* model = engine::SceneObject::Create("Model");
    model->GetTransform().SetParent(&driver->GetTransform(), false);
    auto* smr = model->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Mesh mesh("crowd");
    for (int limb = 0; limb < 10; ++limb) {
        engine::Transform* parent = &driver->GetTransform();
        for (int k = 0; k < 6; ++k) {
            auto* b = engine::SceneObject::Create("b" + std::to_string(limb * 6 + k));
            b->GetTransform().SetParent(parent, false);
            b->GetTransform().SetLocalPosition({0.1f * limb, 0.5f, 0});
            b->GetTransform().SetLocalRotation(engine::Quaternion::Euler(5.0f * k, 3.0f * limb, 0));
            smr->bones.emplace_back(&b->GetTransform());
            mesh.bindposes.push_back(b->GetTransform().WorldToLocalMatrix());
            parent = &b->GetTransform();
        }
    }
    smr->sharedMesh = &mesh;
    engine::Material mat("crowd", "Custom/GpuSkinning");
    auto* anim = driver->AddComponent<shell::GpuAnimation>();
    anim->material = &mat;
    driver->SetActive(true);
    rt.Step();  // the driver's first frame
    for (auto _ : state) {
        anim->WritePalette();
        benchmark::DoNotOptimize(mat.GetVectorArray("BonePalette").data());
    }
}
BENCHMARK(BM_SkinningPalette60Bones)->Unit(benchmark::kMicrosecond);

// 1 000 live particles (moving, under gravity) advanced by one frame.
void BM_Particles1000PerFrame(benchmark::State& state) {
    engine::Runtime rt(Options());
    auto* o = engine::SceneObject::Create("Fx");
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->emissionRate = 0;
    ps->startLifetime = 1e9f;
    ps->gravityModifier = 0.5f;
    ps->maxParticles = 1000;
    ps->Emit(1000);
    for (auto _ : state) ps->Simulate(1.0f / 60.0f);
    state.counters["particles"] = ps->ParticleCount();
}
BENCHMARK(BM_Particles1000PerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
