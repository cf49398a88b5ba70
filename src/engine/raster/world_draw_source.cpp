/*
 * Composes the views of the screen's cameras into one texture, `frame_`, and lists it as a quad
 * over the whole target. Cameras are taken in the order the render system gives them. Each renders
 * into a temporary view that is copied back into its part of the frame, so a later camera can
 * start from what earlier ones left. The draw call only points at `frame_`, so this object must
 * outlive the list's use.
 */
#include "engine/raster/world_draw_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera.h"
#include "engine/raster/rasterizer.h"
#include "engine/render_system.h"
#include "engine/texture2d.h"

namespace engine {

namespace {

// Copies rows of `width` pixels between two pictures, `rows` of them.
void CopyRows(const std::uint8_t* from, int fromStride, std::uint8_t* to, int toStride, int width,
              int rows) {
    // Strides and widths count pixels of four bytes; separate strides let a small view and a part
    // of the wide frame be copied either way.
    for (int r = 0; r < rows; ++r)
        std::memcpy(to + static_cast<std::size_t>(r) * toStride * 4,
                    from + static_cast<std::size_t>(r) * fromStride * 4,
                    static_cast<std::size_t>(width) * 4);
}

}  // namespace

WorldDrawSource::WorldDrawSource(const RenderSystem& system) : system_(system) {}

// Defined here, where Texture2D is a complete type, as the unique_ptr's deleter needs.
WorldDrawSource::~WorldDrawSource() = default;

void WorldDrawSource::Draw(DrawList& out, const DrawTarget& target) {
    if (target.width <= 0 || target.height <= 0) return;
    std::vector<Camera*> cameras;
    for (Camera* c : system_.Cameras())
        if (c->IsActiveAndEnabled() && !c->targetTexture) cameras.push_back(c);
    if (cameras.empty()) return;
    const int W = target.width, H = target.height;
    // The texture is kept between frames and replaced only when the target's size changes.
    if (!frame_ || frame_->Width() != W || frame_->Height() != H) {
        frame_ = std::make_unique<Texture2D>("World picture", W, H);
        // Drawn one texel to one pixel.
        frame_->filterMode = FilterMode::Point;
        frame_->wrapMode = TextureWrapMode::Clamp;
    }
    Rasterizer::Clear(*frame_, Color::Black());
    std::uint8_t* frame = frame_->EditPixels().data();
    for (Camera* cam : cameras) {
        // Both edges are rounded, not the width, so neighbouring cameras meet without gap or
        // overlap: on 5 pixels, two halves become 0..3 and 3..5.
        const auto edge = [](float v, int size) {
            return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * size));
        };
        const int x0 = edge(cam->rect.x, W), x1 = edge(cam->rect.x + cam->rect.width, W);
        const int y0 = edge(cam->rect.y, H), y1 = edge(cam->rect.y + cam->rect.height, H);
        if (x1 <= x0 || y1 <= y0) continue;
        const int w = x1 - x0, h = y1 - y0;
        // The camera's rectangle in the frame's rows, which run from the top.
        std::uint8_t* corner = frame + (static_cast<std::size_t>(H - y1) * W + x0) * 4;
        Texture2D view("Camera view", w, h);
        if (cam->clearFlags == CameraClearFlags::Depth ||
            cam->clearFlags == CameraClearFlags::Nothing)
            CopyRows(corner, W, view.EditPixels().data(), w, w, h);
        cam->Render(view);
        CopyRows(view.Pixels().data(), w, corner, W, w, h);
        // Done per camera, so a later view that starts from these pixels finds them opaque too.
        for (int r = 0; r < h; ++r) {
            std::uint8_t* p = corner + static_cast<std::size_t>(r) * W * 4;
            for (int c = 0; c < w; ++c) p[c * 4 + 3] = 255;
        }
    }
    DrawCall& call = out.Add();
    call.texture = frame_.get();
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    call.vertices = {{{0, 0}, {0, 0}}, {{fw, 0}, {1, 0}}, {{fw, fh}, {1, 1}}, {{0, fh}, {0, 1}}};
    call.indices = {0, 1, 2, 2, 3, 0};
}

}  // namespace engine
