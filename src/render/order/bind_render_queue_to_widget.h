#pragma once
// Makes the renderer on its object draw in the render queue of a toolkit widget's draw call, so
// a 3D effect lies exactly between two UI layers; the queue is taken each time a camera is
// about to draw the object.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/render_hooks.h"
#include "engine/renderer.h"
#include "toolkit/ui_widget.h"

namespace shell {

class BindRenderQueueToWidget : public engine::Behaviour, public engine::RenderObjectListener {
  public:
    engine::Handle<toolkit::UIWidget> bindTarget;
    int renderQueue_ReadOnly = 0;

    void Start() override;
    void OnWillRenderObject() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("BindRenderQueueToWidget").Base(engine::kClass<engine::Behaviour>);
        d.Field("bindTarget", &BindRenderQueueToWidget::bindTarget);
        d.Field("renderQueue_ReadOnly", &BindRenderQueueToWidget::renderQueue_ReadOnly,
                engine::kScriptOnlyReadOnly);
    }

  private:
    engine::Handle<engine::Renderer> _renderer;
};

}  // namespace shell
