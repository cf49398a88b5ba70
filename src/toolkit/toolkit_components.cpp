/*
 * Makes the toolkit's component types known to the engine's registry, engine UI first, then the
 * toolkit's own list together with the tween manager. The Describe templates in the component
 * headers supply the names and fields, such as "SpringPanel" with its target and strength.
 */
#include "toolkit/toolkit_components.h"

#include "engine/component_registry.h"
#include "engine/ui/ui_components.h"
#include "toolkit/box_collider.h"
#include "toolkit/renderer.h"
#include "toolkit/spring_panel.h"
#include "toolkit/spring_position.h"
#include "toolkit/ui_basic_sprite.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_drag_scroll_view.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_scroll_view.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_texture.h"
#include "toolkit/ui_tweener.h"
#include "toolkit/ui_widget.h"
#include "toolkit/ui_wrap_content.h"
#include "tween/tween_manager.h"

namespace toolkit {

void ToolkitComponents::Register() {
    // The toolkit's camera is one of the engine UI's raycasters: those come first.
    engine::UIComponents::Register();
    // UIWidget stands ahead of UIBasicSprite, which names it as its base; new types fit best after
    // the base they name.
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Describe<tween::TweenManager>();
    registry.Describe<UIButton>();
    registry.Describe<UIEventListener>();
    registry.Describe<UIRoot>();
    registry.Describe<UIPanel>();
    registry.Describe<UIWidget>();
    registry.Describe<UIBasicSprite>();
    registry.Describe<UISprite>();
    registry.Describe<UITexture>();
    registry.Describe<UILabel>();
    registry.Describe<UICamera>();
    // BoxCollider is an alias, so this describes engine::BoxCollider itself and not a toolkit
    // subclass.
    registry.Describe<BoxCollider>();
    registry.Describe<UIScrollView>();
    registry.Describe<UIDragScrollView>();
    registry.Describe<UIGrid>();
    registry.Describe<UIWrapContent>();
    registry.Describe<SpringPanel>();
    registry.Describe<SpringPosition>();
    registry.Describe<UIProgressBar>();
    registry.Describe<UITweener>();
    registry.Describe<TweenColor>();
    // Also an alias: the class described here is engine::Renderer.
    registry.Describe<Renderer>();
}

}  // namespace toolkit
