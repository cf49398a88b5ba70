/*
 * Passes drop and hover events to the script functions, if set, and logs their standard exceptions
 * so they do not reach the caller.
 */
#include "ui/touch/ui_can_drop.h"

#include <exception>

#include "engine/log.h"

namespace shell {

void UICanDrop::OnDrop(engine::PointerEventData& data) {
    if (!onDrop) return;
    // The copy keeps the function alive if it reassigns onDrop while running.
    auto f = onDrop;
    try {
        f(&Owner(), data.pointerDrag.Get());
    } catch (const std::exception& e) {
        engine::Log::Error("UICanDrop '" + Owner().Name() + "': onDrop failed: " + e.what());
    }
}

void UICanDrop::OnDragHover(engine::SceneObject* drag) {
    if (!onDragHover) return;
    // Copied for the same reason as in OnDrop.
    auto f = onDragHover;
    try {
        f(&Owner(), drag);
    } catch (const std::exception& e) {
        engine::Log::Error("UICanDrop '" + Owner().Name() + "': onDragHover failed: " + e.what());
    }
}

}  // namespace shell
