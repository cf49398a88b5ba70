#pragma once
// What the toolkit draws (sprites, textures, labels, procedural widgets): a rectangle of
// width × height around one of nine pivots, a depth that orders it within its panel, a tint
// colour whose alpha is the widget's opacity, and the geometry it fills from those.
//
// Drawing: the nearest enabled UIPanel above the widget draws it. The widget fills its
// geometry (OnFill) only when something it shows changed (MarkAsChanged); moving it only maps
// the same geometry anew. A widget whose fillGeometry is off is never refilled: whatever its
// geometry holds is drawn (widgets that write their own).
//
// finalAlpha is the widget's alpha times its parent widget's or panel's finalAlpha; the fill
// bakes it into the vertex colours (drawingColor).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/draw_list.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "toolkit/toolkit_math.h"
#include "toolkit/ui_geometry.h"

namespace engine {
class Texture2D;
class Transform;
}  // namespace engine

namespace toolkit {

class UIDrawCall;
class UIPanel;

// A box around widgets, min and max corners; `valid` when there was at least one.
struct UIBounds {
    engine::Vector3 min;
    engine::Vector3 max;
    bool valid = false;
    engine::Vector3 center() const { return (min + max) * 0.5f; }
    engine::Vector3 size() const { return max - min; }
};

class UIWidget : public engine::Behaviour {
  public:
    using PostFillCallback =
        std::function<void(UIWidget* widget, int bufferOffset, std::vector<engine::Vector3>& verts,
                           std::vector<engine::Vector2>& uvs, std::vector<engine::Color>& cols)>;

    UIWidget();

    const engine::Color& color() const { return color_; }
    void SetColor(const engine::Color& color);
    // The colour's alpha, kept within 0..1.
    float alpha() const { return color_.a; }
    void SetAlpha(float alpha);
    float finalAlpha() const;
    // The colour drawn: the tint with finalAlpha (greyed when a derived widget is grey).
    virtual engine::Color drawingColor() const;

    int width() const { return width_; }
    int height() const { return height_; }
    // Sizes below minWidth / minHeight are raised to them.
    void SetWidth(int w);
    void SetHeight(int h);
    void SetDimensions(int w, int h);
    virtual int minWidth() const { return 2; }
    virtual int minHeight() const { return 2; }
    engine::Vector2 localSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }

    Pivot pivot() const { return pivot_; }
    // Keeps the rectangle where it is on the screen, moving the transform.
    void SetPivot(Pivot p);
    // The pivot alone: the transform stays, so the rectangle moves.
    void SetRawPivot(Pivot p);
    engine::Vector2 pivotOffset() const { return GetPivotOffset(pivot_); }

    int depth() const { return depth_; }
    void SetDepth(int d);
    // Depth among every panel's widgets: the panel's depth counts a thousand.
    int raycastDepth() const;

    // Keeps a box collider on the object the size of the rectangle.
    bool autoResizeBoxCollider() const { return autoResize_; }
    void SetAutoResizeBoxCollider(bool on);
    void ResizeCollider();

    // The rectangle in local space: left, bottom, right, top.
    engine::Vector4 drawingDimensions() const;
    // Corners bottom-left, top-left, top-right, bottom-right.
    std::array<engine::Vector3, 4> localCorners() const;
    std::array<engine::Vector3, 4> worldCorners() const;

    virtual engine::Material* material() const { return material_.Get(); }
    void SetMaterial(engine::Material* m);
    // The texture drawn; none draws white.
    virtual engine::Texture2D* mainTexture() const;

    UIPanel* panel() const { return panel_; }
    // The panel's draw call this widget went into at its last rebuild (null when not drawn).
    std::shared_ptr<UIDrawCall> drawCall() const { return drawCall_.lock(); }
    // Not culled by its panel's clipping, as of the last update.
    bool isVisible() const { return visible_; }

    // Asks for a new fill before the next drawing.
    void MarkAsChanged();
    bool hasChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    bool fillGeometry = true;
    UIGeometry geometry;
    PostFillCallback onPostFill;
    // Fills the geometry now (OnFill, then onPostFill); the panel calls it when changed.
    void Fill();
    // Fills so far (for tests and measurements).
    std::uint64_t fillCount() const { return fills_; }

    // Sizes the widget to its content's natural size (a sprite's pixels); nothing here.
    virtual void MakePixelPerfect() {}

    void OnEnable() override;
    void OnDisable() override;

    // Through the setters, so a file cannot store an alpha past 0..1.
    template <class D>
    static void Describe(D& d) {
        d.Name("UIWidget").Base(engine::kClass<engine::Behaviour>);
        // The colour by value: a script keeping it does not hold the widget.
        d.Property(
            "color", [](const UIWidget& w) { return w.color(); }, &UIWidget::SetColor);
        d.Property("alpha", &UIWidget::alpha, &UIWidget::SetAlpha);
        d.Property("width", &UIWidget::width, &UIWidget::SetWidth);
        d.Property("height", &UIWidget::height, &UIWidget::SetHeight);
        // A script's new pivot moves the widget so its rectangle stays where it is; a file or a
        // copy gives the position that goes with its pivot, so it sets the pivot alone.
        d.Property("pivot", &UIWidget::pivot, &UIWidget::SetPivot, engine::kScriptOnly);
        d.Property("pivot", &UIWidget::pivot, &UIWidget::SetRawPivot, engine::kSerializedOnly);
        d.Property("depth", &UIWidget::depth, &UIWidget::SetDepth);
        d.Property("autoResizeBoxCollider", &UIWidget::autoResizeBoxCollider,
                   &UIWidget::SetAutoResizeBoxCollider);
        d.Property(
            "fillGeometry", [](const UIWidget& w) { return w.fillGeometry; },
            [](UIWidget& w, bool on) { w.fillGeometry = on; }, engine::kScriptOnly);
        d.Property(
            "onPostFill", [](const UIWidget& w) { return w.onPostFill; },
            [](UIWidget& w, PostFillCallback f) { w.onPostFill = std::move(f); },
            engine::kScriptOnly);
        d.Property("finalAlpha", &UIWidget::finalAlpha);
        d.Property("raycastDepth", &UIWidget::raycastDepth);
    }

  protected:
    // Appends this widget's quads (four vertices each) to the buffers.
    virtual void OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                        std::vector<engine::Color>& cols) {}
    // Marks this widget and the widgets below it (their finalAlpha follows this one's).
    void MarkAlphaChanged();

    engine::Color color_{1, 1, 1, 1};
    int width_ = 100;
    int height_ = 100;
    Pivot pivot_ = Pivot::Center;
    int depth_ = 0;

  private:
    friend class UIPanel;
    friend class ToolkitWorld;
    // The panel's view of the widget.
    void SetPanel(UIPanel* p);

    bool autoResize_ = false;
    engine::Handle<engine::Material> material_;
    UIPanel* panel_ = nullptr;
    std::weak_ptr<UIDrawCall> drawCall_;
    bool changed_ = true;
    bool visible_ = true;
    std::uint64_t fills_ = 0;
    // The panel's caches: the geometry mapped to the screen and what it was made from.
    std::vector<engine::DrawVertex> screen_;
    engine::Rect screenBounds_;
    std::uint64_t seenTransform_ = 0;
    std::uint64_t screenMapping_ = 0;
    bool screenDirty_ = true;
    bool orphan_ = false;
};

// The bounds of the active widgets on `content` and below it, in `relativeTo`'s local space.
UIBounds CalculateRelativeWidgetBounds(const engine::Transform& relativeTo,
                                       const engine::Transform& content);

}  // namespace toolkit
