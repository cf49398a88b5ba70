#pragma once
// A card that follows the pointer in its canvas's world units, kept below a forbidden band
// (inside x -1.22 … 1.02 it cannot rise above y -0.15), and that returns to where its drag began
// when released over the button "ftg_btn" (within 50 pixels of its x on a screen laid out 400
// pixels per world unit around x 720); elsewhere it stays where it was let go.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/ui/event_data.h"

namespace shell {

class DragableCard : public engine::Behaviour,
                     public engine::BeginDragHandler,
                     public engine::DragHandler,
                     public engine::EndDragHandler {
  public:
    // The screen layout of the return area: pixels per world unit, and the screen x of world 0.
    static constexpr float kPixelsPerUnit = 400;
    static constexpr float kScreenCenterX = 720;
    static constexpr float kReturnDistance = 50;

    engine::PointerEventData beginData;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("DragableCard").Base(engine::kClass<engine::Behaviour>);
        d.Field("beginData", &DragableCard::beginData, engine::kScriptOnlyReadOnly);
    }

  private:
    void Place(const engine::PointerEventData& data);
};

}  // namespace shell
