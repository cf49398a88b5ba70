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

namespace {

// color and alpha through the widget's setters, so a file cannot store an alpha past 0..1.
// alpha has no getter: color carries it when an object is copied.
void WidgetFields(engine::ComponentRegistry::ClassBuilder<UIWidget>&& c) {
    using T = UIWidget;
    using engine::FieldCodec;
    c.Field(
         "color",
         [](T& w, const base::Json& v, engine::RefReader& r) {
             w.SetColor(FieldCodec<engine::Color>::Read(v, r));
         },
         [](const T& w, engine::RefWriter& r) {
             return FieldCodec<engine::Color>::Write(w.color(), r);
         })
        .Field("alpha", [](T& w, const base::Json& v, engine::RefReader& r) {
            w.SetAlpha(FieldCodec<float>::Read(v, r));
        });
}

}  // namespace

void ToolkitComponents::Register() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<UIButton>("UIButton");
    registry.Register<UIEventListener>("UIEventListener");
    WidgetFields(registry.Register<UIWidget>("UIWidget"));
    // Sprites and labels take color and alpha from UIWidget's table.
    registry.Register<UISprite>("UISprite")
        .Base<UIWidget>()
        .Field("spriteName", &UISprite::spriteName);
    registry.Register<UILabel>("UILabel").Base<UIWidget>().Field("text", &UILabel::text);
    registry.Register<UIProgressBar>("UIProgressBar")
        .Field(
            "value",
            [](UIProgressBar& b, const base::Json& v, engine::RefReader& r) {
                b.SetValue(engine::FieldCodec<float>::Read(v, r));
            },
            [](const UIProgressBar& b, engine::RefWriter& r) {
                return engine::FieldCodec<float>::Write(b.value(), r);
            });
    registry.Register<Renderer>("Renderer").Field("sortingOrder", &Renderer::sortingOrder);
}

}  // namespace toolkit
