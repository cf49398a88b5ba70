/*
 * Keeps a list of points and turns it into a strip of vertices facing the camera. EmitDraws passes
 * the camera's position to BuildStrip as the eye; BuildStrip and GetBounds both start from
 * WorldPositions, so the box and the drawn line rest on the same points.
 */
#include "engine/line_renderer.h"

#include <algorithm>
#include <string>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    // A negative count becomes 0; cast to an unsigned size as it stands, it would ask for a huge
    // array.
    positions_.resize(static_cast<std::size_t>(std::max(0, count)));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error("LineRenderer '" + Name() + "': SetPosition index " + std::to_string(index) +
                   " is outside the " + std::to_string(PositionCount()) + " positions");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return {};
    return positions_[static_cast<std::size_t>(index)];
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
    // Before the object is awake its transform is not asked, so local points come back
    // unconverted.
    if (useWorldSpace || !IsAwake()) return positions_;
    std::vector<Vector3> out;
    out.reserve(positions_.size());
    const Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    for (const Vector3& p : positions_) out.push_back(m.MultiplyPoint3x4(p));
    return out;
}

std::vector<StripVertex> LineRenderer::BuildStrip(Vector3 eye) const {
    std::vector<Vector3> pts = WorldPositions();
    // Repeating the first point in this copy draws the closing segment; two points stay open,
    // since closing them would only retrace the same segment.
    if (loop && pts.size() > 2) pts.push_back(pts.front());
    const std::size_t n = pts.size();
    std::vector<StripVertex> out;
    if (n < 2) return out;
    std::vector<float> along(n, 0);
    for (std::size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + Vector3::Distance(pts[i - 1], pts[i]);
    const float length = along.back();
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // How far along the line the point lies, 0 to 1, drives width and colour.
        const float t = length > 0 ? along[i] / length : static_cast<float>(i) / (n - 1);
        // An inner point takes the direction from its previous to its next neighbour; the two ends
        // use their single segment.
        const Vector3 tangent = pts[std::min(i + 1, n - 1)] - pts[i == 0 ? 0 : i - 1];
        Vector3 side = Vector3::Cross(tangent, eye - pts[i]).Normalized();
        // Seen end-on, the tangent points at the eye and the cross product is zero, so world up
        // replaces the view direction.
        if (side == Vector3{}) side = Vector3::Cross(tangent, Vector3::Up()).Normalized();
        const float half = 0.5f * widthMultiplier * (startWidth + (endWidth - startWidth) * t);
        const Color c{startColor.r + (endColor.r - startColor.r) * t,
                      startColor.g + (endColor.g - startColor.g) * t,
                      startColor.b + (endColor.b - startColor.b) * t,
                      startColor.a + (endColor.a - startColor.a) * t};
        float u = t;
        // For points at x = 0, 1 and 4, u is 0, 0.25, 1 with Stretch; 0, 1, 4 with Tile; 0, 0.5, 1
        // with DistributePerSegment; 0, 1, 2 with RepeatPerSegment.
        switch (textureMode) {
            case LineTextureMode::Stretch:
                u = t;
                break;
            case LineTextureMode::Tile:
                u = along[i];
                break;
            case LineTextureMode::DistributePerSegment:
                u = static_cast<float>(i) / (n - 1);
                break;
            case LineTextureMode::RepeatPerSegment:
                u = static_cast<float>(i);
                break;
        }
        out.push_back({pts[i] + side * half, {u, 1}, c});
        out.push_back({pts[i] - side * half, {u, 0}, c});
    }
    return out;
}

Bounds LineRenderer::GetBounds() const {
    const std::vector<Vector3> pts = WorldPositions();
    if (pts.empty()) return Renderer::GetBounds();
    Bounds b{pts.front(), {}};
    for (const Vector3& p : pts) b.Encapsulate(p);
    const float w = std::max(startWidth, endWidth) * widthMultiplier;
    // The strip can turn any way with the eye, so the box grows by the widest width on all three
    // axes.
    b.size = b.size + Vector3{w, w, w};
    return b;
}

void LineRenderer::EmitDraws(const Camera& camera, DrawItems& out) const {
    if (positions_.size() < 2) return;
    DrawItem item = BaseItem(camera, 0);
    if (!item.material) return;
    item.kind = DrawItem::Kind::Line;
    item.strip = BuildStrip(camera.GetTransform().Position());
    out.push_back(std::move(item));
}

}  // namespace engine
