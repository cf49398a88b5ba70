/*
 * Greys the camera's picture in software. Awake gives the shared shader its pixel program, Start
 * disables the component where the effect cannot run, and OnRenderImage passes the current amount
 * to a lazily made material and blits through it. The material lives until OnDisable.
 */
#include "render/battle/camera_effect.h"

#include <algorithm>

#include "engine/graphics.h"
#include "engine/texture2d.h"

namespace shell {

void CameraEffect::InstallGrayScaleProgram() {
    engine::Shader* s = engine::Shader::Find(kGrayScaleShader);
    // The program belongs to the shader, not to this component, so one installation serves every
    // CameraEffect.
    if (s->GetImageProgram()) return;
    s->SetImageProgram(
        [](const engine::Texture2D& src, engine::Texture2D& dst, const engine::Material& m) {
            const float k = std::clamp(m.GetFloat(kLuminosityAmount), 0.0f, 1.0f);
            std::vector<std::uint8_t> px = src.Pixels();
            // Four bytes a pixel; the fourth is left as it was.
            for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
                // Rec. 601 luminance, mixed into each channel by the amount.
                const float r = px[i], g = px[i + 1], b = px[i + 2];
                // With k = 0.5, pixel (200, 100, 50) has y = 124.2 and becomes (162, 112, 87).
                const float y = 0.299f * r + 0.587f * g + 0.114f * b;
                px[i] = static_cast<std::uint8_t>(std::lround(r + (y - r) * k));
                px[i + 1] = static_cast<std::uint8_t>(std::lround(g + (y - g) * k));
                px[i + 2] = static_cast<std::uint8_t>(std::lround(b + (y - b) * k));
            }
            dst.SetPixels32(std::move(px));
        });
}

void CameraEffect::Awake() {
    InstallGrayScaleProgram();
}

void CameraEffect::Start() {
    if (!engine::SystemInfo::SupportsImageEffects()) {
        SetEnabled(false);
        return;
    }
    if (engine::Shader* s = curShader.Get(); s && !s->IsSupported()) SetEnabled(false);
}

engine::Material* CameraEffect::material() {
    if (!curMaterial_) {
        engine::Shader* s = curShader.Get();
        if (!s) return nullptr;
        // Made once and reused each frame; a curShader assigned meanwhile is used only after
        // OnDisable has dropped this material.
        curMaterial_ = std::make_unique<engine::Material>("CameraEffect", s->Name());
    }
    return curMaterial_.get();
}

void CameraEffect::Update() {
    grayScaleAmount = std::clamp(grayScaleAmount, 0.0f, 1.0f);
}

void CameraEffect::OnRenderImage(engine::Texture2D& source, engine::Texture2D& destination) {
    if (!curShader) {
        // The copy is still needed, as destination would otherwise not receive the picture.
        engine::Graphics::Blit(source, destination);
        return;
    }
    engine::Material* m = material();
    m->SetFloat(kLuminosityAmount, grayScaleAmount);
    engine::Graphics::Blit(source, destination, m);
}

void CameraEffect::OnDisable() {
    curMaterial_.reset();
}

}  // namespace shell
