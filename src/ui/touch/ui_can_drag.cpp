/*
 * Moves the target with the pointer and tracks one drop target at a time in m_Drop. Hover changes
 * go through SetDrop, and script callbacks run through Call, which logs exceptions derived from
 * std::exception.
 */
#include "ui/touch/ui_can_drag.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/transform.h"
#include "ui/touch/ui_can_drop.h"

namespace shell {

void UICanDrag::Call(const Callback& f, const char* name) {
    if (!f) return;
    // A copy, so the callback may replace or clear its own field while it runs.
    auto copy = f;
    try {
        copy(&Owner());
    } catch (const std::exception& e) {
        engine::Log::Error("UICanDrag '" + Owner().Name() + "': " + name + " failed: " + e.what());
    }
}

void UICanDrag::OnBeginDrag(engine::PointerEventData&) {
    // Runs before target is read, so the callback can still choose the target.
    Call(onBeginDrag, "onBeginDrag");
    if (engine::RectTransform* t = target.Get()) {
        m_BeginPos = t->AnchoredPosition();
        // Drawn on top of its siblings while it moves.
        GetTransform().SetAsLastSibling();
    }
}

void UICanDrag::OnDrag(engine::PointerEventData& data) {
    Call(onDrag, "onDrag");
    // An empty hover list leaves the current drop target as it is. Otherwise the first object with
    // a UICanDrop wins, the card's own object excluded, and finding none ends the hover.
    if (!data.hovered.empty()) {
        UICanDrop* next = nullptr;
        for (const auto& h : data.hovered) {
            engine::SceneObject* go = h.Get();
            if (!go || go == &Owner()) continue;
            if (auto* drop = go->GetComponent<UICanDrop>()) {
                next = drop;
                break;
            }
        }
        SetDrop(next);
    }
    if (engine::RectTransform* t = target.Get())
        t->SetAnchoredPosition(m_BeginPos + (data.position - data.pressPosition));
}

void UICanDrag::OnEndDrag(engine::PointerEventData&) {
    SetDrop(nullptr);
    Call(onEndDrag, "onEndDrag");
    if (engine::RectTransform* t = target.Get()) t->SetAnchoredPosition(m_BeginPos);
}

void UICanDrag::SetDrop(UICanDrop* drop) {
    // Without this check the hover notices would repeat on each drag event over the same target.
    if (drop == m_Drop.Get()) return;
    if (UICanDrop* old = m_Drop.Get()) old->OnDragHover(nullptr);
    m_Drop = engine::Handle<UICanDrop>(drop);
    if (drop) drop->OnDragHover(&Owner());
}

}  // namespace shell
