/*
 * Converts between world space and screen pixels for an orthographic view, and picks the view for
 * a layer. Both conversions use the same pixels per unit and screen centre, so they must change
 * together to remain inverses.
 */
#include "toolkit/ui_view.h"

#include <bit>
#include <cstring>

#include "engine/ui/ui_math.h"
#include "toolkit/ui_camera.h"

namespace toolkit {

engine::Vector3 UIView::WorldToScreen(const engine::Vector3& world) const {
    engine::Vector3 local = engine::Quaternion::Inverse(rotation) * (world - position);
    float ppu = PixelsPerUnit();
    // With the default size 1 and a 1920 by 1080 screen a unit is 540 pixels, so local (1, 0)
    // lands at (1500, 540). Depth stays in world units.
    return {local.x * ppu + screen.x / 2, local.y * ppu + screen.y / 2, local.z};
}

engine::Vector3 UIView::ScreenToWorld(const engine::Vector3& s) const {
    float ppu = PixelsPerUnit();
    engine::Vector3 local{(s.x - screen.x / 2) / ppu, (s.y - screen.y / 2) / ppu, s.z};
    return position + rotation * local;
}

engine::Ray UIView::ScreenPointToRay(engine::Vector2 s) const {
    engine::Ray r;
    r.origin = ScreenToWorld({s.x, s.y, nearClipPlane});
    r.direction = rotation * engine::Vector3{0, 0, 1};
    return r;
}

std::uint64_t UIView::Stamp() const {
    // nearClipPlane is left out because it moves only the ray's origin, not the mapping between
    // world and screen.
    const float v[] = {position.x, position.y, position.z,       rotation.x, rotation.y,
                       rotation.z, rotation.w, orthographicSize, screen.x,   screen.y};
    // FNV-1a over the bits: equal views give equal stamps, and 0 never comes out.
    std::uint64_t h = 1469598103934665603ull;
    for (float f : v) {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h | 1;
}

UIView UIView::Default() {
    UIView v;
    v.screen = engine::CurrentScreenSize();
    return v;
}

UIView UIView::ForLayer(int layer) {
    if (UICamera* cam = UICamera::FindCameraForLayer(layer)) return cam->View();
    return Default();
}

}  // namespace toolkit
