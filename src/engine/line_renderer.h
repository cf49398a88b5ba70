#pragma once
// Draws a line through a list of points as a strip that faces the camera, its width and colour
// running from the start values to the end values along its length, its texture laid along it
// as `textureMode` says.

#include <vector>

#include "engine/color.h"
#include "engine/renderer.h"
#include "engine/vector3.h"

namespace engine {

enum class LineTextureMode {
    Stretch = 0,               // once along the whole line, by length
    Tile = 1,                  // repeated once per world unit of length
    DistributePerSegment = 2,  // once along the line, each segment an equal share
    RepeatPerSegment = 3,      // once per segment
};

class LineRenderer : public Renderer {
  public:
    int PositionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or drops points from the end.
    void SetPositionCount(int count);
    // An index outside the points is refused (logged, nothing changes).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
    const std::vector<Vector3>& GetPositions() const { return positions_; }

    // In the world when set, else in the object's own space.
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    Color startColor = Color::White();
    Color endColor = Color::White();
    LineTextureMode textureMode = LineTextureMode::Stretch;

    // The points in the world.
    std::vector<Vector3> WorldPositions() const;
    // The strip as seen from `eye`: two vertices per point (left, right), in order.
    std::vector<StripVertex> BuildStrip(Vector3 eye) const;

    Bounds GetBounds() const override;
    void EmitDraws(const Camera& camera, DrawItems& out) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("LineRenderer").Base(kClass<Renderer>);
        d.Property("positions", &LineRenderer::GetPositions, &LineRenderer::SetPositions);
        d.Field("useWorldSpace", &LineRenderer::useWorldSpace);
        d.Field("loop", &LineRenderer::loop);
        d.Field("startWidth", &LineRenderer::startWidth);
        d.Field("endWidth", &LineRenderer::endWidth);
        d.Field("widthMultiplier", &LineRenderer::widthMultiplier);
        d.Field("startColor", &LineRenderer::startColor);
        d.Field("endColor", &LineRenderer::endColor);
        d.Field("textureMode", &LineRenderer::textureMode);
    }

  private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
