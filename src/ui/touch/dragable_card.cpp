/*
 * Moves a card with the pointer by converting its screen position to a world point on the card's
 * rectangle. All three drag events go through Place, which applies the height limit, so a
 * returning card is limited too. OnEndDrag relies on the event data OnBeginDrag saved.
 */
#include "ui/touch/dragable_card.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform_utility.h"

namespace shell {

void DragableCard::OnBeginDrag(engine::PointerEventData& data) {
    // A copy, so that OnEndDrag can place the card from the starting position again.
    beginData = data;
    engine::Log::Info("DragableCard '" + Owner().Name() + "': drag begins at (" +
                      std::to_string(static_cast<int>(data.position.x)) + ", " +
                      std::to_string(static_cast<int>(data.position.y)) + ")");
    Place(data);
}

void DragableCard::OnDrag(engine::PointerEventData& data) {
    Place(data);
}

void DragableCard::Place(const engine::PointerEventData& data) {
    auto* rect = dynamic_cast<engine::RectTransform*>(&GetTransform());
    if (!rect) return;
    engine::Vector3 world;
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
            *rect, data.position, data.pressEventCamera(), world))
        return;
    // Compared in hundredths of a unit: (0.5, 0.4) becomes (0.5, -0.15), while (1.5, 0.4) is kept
    // because 150 is above 102.
    if (world.y * 100 >= -15 && world.x * 100 >= -122 && world.x * 100 <= 102) world.y = -0.15f;
    GetTransform().SetPosition(world);
}

void DragableCard::OnEndDrag(engine::PointerEventData& data) {
    engine::SceneObject* button = engine::SceneObject::Find("ftg_btn");
    if (!button) {
        engine::Log::Warning("DragableCard '" + Owner().Name() +
                             "': no scene object \"ftg_btn\" to return to; the card stays");
        Place(data);
        return;
    }
    // Only x is compared. A button at world x 0.5 gives 920, so a release from 870 to 970 returns
    // the card.
    const float x = button->GetTransform().Position().x * kPixelsPerUnit + kScreenCenterX;
    if (std::fabs(data.position.x - x) <= kReturnDistance)
        Place(beginData);
    else
        Place(data);
}

}  // namespace shell
