#pragma once
// A toolkit panel: draws the widgets below it (down to the next panel) in depth order,
// batched into draw calls, and optionally clips them to a rectangle.
//
// Clipping: None draws everything; SoftClip clips to finalClipRegion (baseClipRegion, a centre
// and a size in the panel's local units, shifted by clipOffset) with edges fading over
// clipSoftness; ConstrainButDontClip clips nothing but gives the region for constraining and
// the view size. Widgets wholly outside a clipping panel's region are not drawn. Changing
// clipOffset calls onClipMove at once.
//
// Order: panels draw by depth (ties in the order they were enabled); a panel's draw calls get
// consecutive render queues (Automatic: continuing from the panel before, from 3000;
// StartAt: from startingRenderQueue; Explicit: all at startingRenderQueue), and the toolkit
// draws every batch in render-queue order at DrawSources::kToolkit.
//
// Work per frame: a panel looks at its widgets' change flags and transform counters and
// rebuilds its batches only when something changed; widgets refill only when they changed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "toolkit/ui_draw_call.h"

namespace engine {
class Transform;
}

namespace toolkit {

class UIWidget;
struct UIView;

class UIPanel : public engine::Behaviour {
  public:
    enum class RenderQueue { Automatic = 0, StartAt = 1, Explicit = 2 };
    using OnClippingMoved = std::function<void(UIPanel* panel)>;

    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    float finalAlpha() const;
    int depth() const { return depth_; }
    void SetDepth(int d);
    int sortingOrder = 0;
    RenderQueue renderQueue = RenderQueue::Automatic;
    int startingRenderQueue = 3000;

    UIDrawCall::Clipping clipping() const { return clipping_; }
    void SetClipping(UIDrawCall::Clipping c);
    engine::Vector2 clipOffset() const { return clipOffset_; }
    // Calls onClipMove when the offset changes.
    void SetClipOffset(engine::Vector2 offset);
    // Centre x, y and size z (width), w (height), local units.
    engine::Vector4 baseClipRegion() const { return baseClipRegion_; }
    void SetBaseClipRegion(engine::Vector4 region);
    engine::Vector2 clipSoftness() const { return clipSoftness_; }
    void SetClipSoftness(engine::Vector2 softness);
    engine::Vector4 finalClipRegion() const;
    bool hasClipping() const { return clipping_ == UIDrawCall::Clipping::SoftClip; }
    // This panel or a panel above it clips.
    bool hasCumulativeClipping() const;
    OnClippingMoved onClipMove;

    // The clip region's size when the panel clips (or constrains), else the screen's size.
    engine::Vector2 GetViewSize() const;
    float width() const { return GetViewSize().x; }
    float height() const { return GetViewSize().y; }
    // The clip region's corners (the screen's when not clipping), bottom-left, top-left,
    // top-right, bottom-right.
    std::array<engine::Vector3, 4> localCorners() const;
    std::array<engine::Vector3, 4> worldCorners() const;

    // How far bounds (min, max, in the panel's local space) must move to lie within the clip
    // region (less its softness): a content larger than the region is moved to cover it.
    engine::Vector3 CalculateConstrainOffset(engine::Vector2 min, engine::Vector2 max) const;
    // Moves `target` by the constrain offset of its widgets' bounds: at once, or with a
    // SpringPosition. Returns whether it had to move.
    bool ConstrainTargetToBounds(engine::Transform& target, bool immediate);
    // Whether a world point lies inside the clip region (always without clipping).
    bool IsVisible(const engine::Vector3& worldPos) const;
    bool IsVisible(const UIWidget& w) const;

    const std::vector<UIWidget*>& widgets() const { return widgets_; }
    const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return drawCalls_; }
    // The nearest enabled panel above this one.
    UIPanel* parentPanel() const;
    // Asks for every widget to be refilled.
    void Refresh();
    // Rebuilds the draw calls before the next drawing.
    void SetDirty() { rebuildCalls_ = true; }
    // How often the draw calls were rebuilt (for tests and measurements).
    std::uint64_t drawCallRebuilds() const { return callRebuilds_; }

    // The nearest enabled panel on `t` or above it.
    static UIPanel* Find(const engine::Transform& t);
    // Every enabled panel of the running world, in drawing order.
    static std::vector<UIPanel*> List();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIPanel").Base(engine::kClass<engine::Behaviour>);
        d.Property("alpha", &UIPanel::alpha, &UIPanel::SetAlpha);
        d.Property("depth", &UIPanel::depth, &UIPanel::SetDepth);
        d.Field("sortingOrder", &UIPanel::sortingOrder);
        d.Field("renderQueue", &UIPanel::renderQueue);
        d.Field("startingRenderQueue", &UIPanel::startingRenderQueue);
        d.Property("clipping", &UIPanel::clipping, &UIPanel::SetClipping);
        d.Property("clipOffset", &UIPanel::clipOffset, &UIPanel::SetClipOffset);
        d.Property("baseClipRegion", &UIPanel::baseClipRegion, &UIPanel::SetBaseClipRegion);
        d.Property("clipSoftness", &UIPanel::clipSoftness, &UIPanel::SetClipSoftness);
        d.Field("onClipMove", &UIPanel::onClipMove, engine::kScriptOnly);
        d.Property("finalClipRegion", &UIPanel::finalClipRegion);
        d.Property("finalAlpha", &UIPanel::finalAlpha);
        d.Property("hasClipping", &UIPanel::hasClipping);
        d.Property("width", &UIPanel::width);
        d.Property("height", &UIPanel::height);
    }

  private:
    friend class UIWidget;
    friend class ToolkitWorld;
    void AddWidget(UIWidget* w);
    void RemoveWidget(UIWidget* w);
    // Brings the widgets and the draw calls up to date (once per frame, in drawing order).
    void UpdateSelf();
    void FillDrawCalls();
    // The clip region in screen pixels (and whether there is one).
    engine::ClipRegion ScreenClip(const UIView& view) const;
    void InvalidateClipping() { clipChanged_ = true; }

    float alpha_ = 1;
    int depth_ = 0;
    UIDrawCall::Clipping clipping_ = UIDrawCall::Clipping::None;
    engine::Vector2 clipOffset_;
    engine::Vector4 baseClipRegion_{0, 0, 300, 200};
    engine::Vector2 clipSoftness_{4, 4};
    std::vector<UIWidget*> widgets_;
    std::vector<std::shared_ptr<UIDrawCall>> drawCalls_;
    bool sortWidgets_ = true;
    bool rebuildCalls_ = true;
    bool clipChanged_ = true;
    engine::ClipRegion screenClip_;
    std::uint64_t seenTransform_ = 0;
    std::uint64_t viewStamp_ = 0;
    std::uint64_t callRebuilds_ = 0;
    std::uint64_t enableOrder_ = 0;
};

}  // namespace toolkit
