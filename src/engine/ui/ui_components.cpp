/*
 * Hands the UI component types to the shared ComponentRegistry in one call. Properties are
 * declared in the component's own class, as in Text::Describe, so a new property needs no change
 * here, but a new component type needs its line.
 */
#include "engine/ui/ui_components.h"

#include "engine/component_registry.h"
#include "engine/ui/base_raycaster.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/polygon_collider_2d.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine {

void UIComponents::Register() {
    auto& r = ComponentRegistry::Instance();
    r.Describe<EventSystem>();
    r.Describe<BaseRaycaster>();
    r.Describe<GraphicRaycaster>();
    r.Describe<Canvas>();
    r.Describe<CanvasScaler>();
    r.Describe<CanvasRenderer>();
    // Described in its own right and also named as the base in Text's description.
    r.Describe<Graphic>();
    r.Describe<Image>();
    r.Describe<Text>();
    r.Describe<BaseMeshEffect>();
    r.Describe<RectMask2D>();
    r.Describe<ScrollRect>();
    r.Describe<PolygonCollider2D>();
}

}  // namespace engine
