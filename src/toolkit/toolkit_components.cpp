#include "toolkit/toolkit_components.h"

#include "engine/component_registry.h"
#include "toolkit/renderer.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

void ToolkitComponents::Register() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Describe<UIButton>();
    registry.Describe<UIEventListener>();
    registry.Describe<UIWidget>();
    registry.Describe<UISprite>();
    registry.Describe<UILabel>();
    registry.Describe<UIProgressBar>();
    registry.Describe<Renderer>();
}

}  // namespace toolkit
