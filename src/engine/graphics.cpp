/*
 * Copies one texture into another, through the image program of the material's shader if there is
 * one and pixel by pixel otherwise, and reports whether image effects are supported.
 */
#include "engine/graphics.h"

#include <algorithm>

#include "engine/material.h"
#include "engine/render_system.h"
#include "engine/shader.h"
#include "engine/texture2d.h"

namespace engine {

void Graphics::Blit(const Texture2D& source, Texture2D& destination, const Material* material) {
    if (&source == &destination) return;
    if (material) {
        const Shader* shader = Shader::Find(material->Shader());
        if (shader && shader->GetImageProgram()) {
            // An image program gets a destination of the source's size, so this path changes the
            // destination's dimensions, while the plain copies below keep them.
            if (destination.Width() != source.Width() || destination.Height() != source.Height())
                destination.Resize(source.Width(), source.Height());
            shader->GetImageProgram()(source, destination, *material);
            return;
        }
    }
    if (destination.Width() == source.Width() && destination.Height() == source.Height()) {
        destination.SetPixels32(source.Pixels());
        return;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(destination.Width()) *
                                  destination.Height() * 4);
    const auto& in = source.Pixels();
    for (int y = 0; y < destination.Height(); ++y) {
        // Integer division picks the source row: from 4 rows to 2, y = 1 gives 1 * 4 / 2 = 2, so
        // rows 0 and 2 are used. Columns work the same way.
        const int sy = std::min(source.Height() - 1, y * source.Height() / destination.Height());
        for (int x = 0; x < destination.Width(); ++x) {
            const int sx = std::min(source.Width() - 1, x * source.Width() / destination.Width());
            std::copy_n(&in[(static_cast<std::size_t>(sy) * source.Width() + sx) * 4], 4,
                        &out[(static_cast<std::size_t>(y) * destination.Width() + x) * 4]);
        }
    }
    destination.SetPixels32(std::move(out));
}

bool SystemInfo::SupportsImageEffects() {
    RenderSystem* s = RenderSystem::Current();
    return s ? s->supportsImageEffects : true;
}

}  // namespace engine
