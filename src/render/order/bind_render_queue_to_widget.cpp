/*
 * Copies the render queue of a widget's draw call onto the renderer's material just before the
 * object is drawn. Start caches the renderer, and OnWillRenderObject does nothing while that
 * handle is empty.
 */
#include "render/order/bind_render_queue_to_widget.h"

#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "toolkit/ui_draw_call.h"

namespace shell {

void BindRenderQueueToWidget::Start() {
    _renderer = engine::Handle<engine::Renderer>(GetComponent<engine::Renderer>());
}

void BindRenderQueueToWidget::OnWillRenderObject() {
    toolkit::UIWidget* target = bindTarget.Get();
    engine::Renderer* r = _renderer.Get();
    // The shared_ptr keeps the draw call alive until this method returns.
    const std::shared_ptr<toolkit::UIDrawCall> drawCall = target ? target->drawCall() : nullptr;
    // When something is missing, the material and renderQueue_ReadOnly both keep their last
    // values.
    if (!drawCall || !r || !r->SharedMaterial()) return;
    engine::Material* m = r->GetMaterial();
    renderQueue_ReadOnly = drawCall->renderQueue;
    m->renderQueue = renderQueue_ReadOnly;
    engine::Log::Info("BindRenderQueueToWidget '" + Name() + "': render queue " +
                      std::to_string(renderQueue_ReadOnly));
}

}  // namespace shell
