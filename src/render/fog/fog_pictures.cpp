/*
 * Write checks the name and the current texture, then encodes that texture and the picture Blended
 * composes, and saves both. Blended samples the fog material on the CPU, pixel by pixel, and only
 * reads the fog plane, so taking pictures leaves a running brush pass undisturbed.
 */
#include "render/fog/fog_pictures.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/raster/world_rasterizer.h"
#include "engine/texture2d.h"
#include "render/fog/fog_grid.h"
#include "render/fog/fog_render.h"

namespace shell {

namespace fs = std::filesystem;

std::unique_ptr<engine::Texture2D> FogPictures::Blended(const FogRender& fog) {
    // The plane's own material (with the blend factor of the moment), or one bound as
    // SwitchMaterial binds it when the plane has none.
    engine::Material standIn("Fog pictures");
    const engine::Material* material = fog.fogRenderMaterial.Get();
    if (!material) {
        const auto& tex = fog.fogTex;
        const std::size_t cur = static_cast<std::size_t>(fog.currentFogTexIndex);
        // Scripts can set the index and the texture list can be replaced, so both lookups are
        // bounds-checked. The unsigned type covers negatives too: index 2 makes 1 - cur wrap to a
        // huge number, which fails the test and binds null.
        standIn.SetTexture(FogRender::kFogTex0, cur < tex.size() ? tex[cur].Get() : nullptr);
        standIn.SetTexture(FogRender::kFogTex1,
                           1 - cur < tex.size() ? tex[1 - cur].Get() : nullptr);
        standIn.SetFloat(FogRender::kBlendFactor, 0);
        material = &standIn;
    }
    const int side = FogGrid::kSide * kPixelsPerCell;
    auto out = std::make_unique<engine::Texture2D>("Fog blended", side, side);
    std::vector<std::uint8_t>& px = out->EditPixels();
    // Clamping comes first because converting an out-of-range float to a byte is undefined; adding
    // 0.5 rounds to nearest, so 0.5 becomes 128.
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Pixel rows run from the top, texture v from the bottom.
            const engine::Vector2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(side),
                                     1 - (static_cast<float>(y) + 0.5f) / static_cast<float>(side)};
            const engine::Color f = engine::WorldRasterizer::FogColor(*material, nullptr, uv);
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * side + x) * 4];
            // Fog colour is weighted by its alpha and the ground by the rest. Black fog at 250/255
            // leaves 5/255 of the ground's red 0.93, which is stored as 5; alpha 0 gives the plain
            // ground, 237.
            p[0] = byte(f.r * f.a + kGround.r * (1 - f.a));
            p[1] = byte(f.g * f.a + kGround.g * (1 - f.a));
            p[2] = byte(f.b * f.a + kGround.b * (1 - f.a));
            p[3] = 255;
        }
    return out;
}

bool FogPictures::Write(const FogRender& fog, const std::string& name) {
    const std::string call = "FogRender.WritePictures(\"" + name + "\")";
    engine::App* app = engine::App::Current();
    const fs::path relative(name);
    bool climbs = false;
    // Compares whole path components, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : relative)
        if (part == "..") climbs = true;
    if (!app || name.empty() || relative.is_absolute() || climbs) {
        engine::Log::Error(call + ": " +
                           (app ? "the name must be a relative path below the persistent data "
                                  "directory"
                                : "no running application"));
        return false;
    }
    const engine::Texture2D* current = fog.currentFogTex();
    if (!current) {
        engine::Log::Error(call + ": the fog plane has no fog textures");
        return false;
    }
    const fs::path base = fs::path(app->PersistentDataPath()) / relative;
    std::error_code ec;
    // The error code keeps a failure here from throwing; it is not examined, and the writes below
    // report their own errors.
    if (base.has_parent_path()) fs::create_directories(base.parent_path(), ec);
    // The suffix is appended to the text, so a dot in the name survives: "day.1" becomes
    // "day.1-fog.png".
    const fs::path fogPath = base.string() + "-fog.png";
    const fs::path blendedPath = base.string() + "-blended.png";
    // Both pictures are encoded before the first is written. If the second write fails, the first
    // file stays on disk although the result is false.
    for (const auto& [path, png] : {std::pair{fogPath, current->EncodePng()},
                                    std::pair{blendedPath, Blended(fog)->EncodePng()}}) {
        if (const base::Status s = base::WriteAtomic(path, png); !s) {
            engine::Log::Error(call + ": " + path.string() + " not written: " + s.Error());
            return false;
        }
    }
    engine::Log::Info("Fog pictures written to " + fogPath.string() + " and " +
                      blendedPath.string());
    return true;
}

}  // namespace shell
