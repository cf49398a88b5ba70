#pragma once
// Forwards the pointer on its object to a scroll view (the nearest above unless one is set),
// so dragging a line or a cell drags the list: press, drag and wheel.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "toolkit/ui_event_receiver.h"

namespace toolkit {

class UIScrollView;

class UIDragScrollView : public engine::Behaviour, public UIEventReceiver {
  public:
    engine::Handle<UIScrollView> scrollView;

    void Start() override;
    void OnPress(bool pressed) override;
    void OnDrag(engine::Vector2 delta) override;
    void OnScroll(float delta) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIDragScrollView").Base(engine::kClass<engine::Behaviour>);
        d.Field("scrollView", &UIDragScrollView::scrollView);
    }

  private:
    UIScrollView* Target();
};

}  // namespace toolkit
