#pragma once
// How the toolkit maps world space to the screen: an orthographic view from a camera's
// position and rotation (its scale does not count), orthographicSize world units from the
// centre to the top edge. Without a UI camera for a layer the view sits at the origin with
// size 1, so a UI root scaled to 2 / activeHeight shows activeHeight units over the screen's
// height with (0, 0) at the screen's centre.

#include <cstdint>

#include "engine/quaternion.h"
#include "engine/ui/event_camera.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace toolkit {

struct UIView {
    engine::Vector3 position;
    engine::Quaternion rotation;
    float orthographicSize = 1;
    float nearClipPlane = -10;
    engine::Vector2 screen{1920, 1080};

    float PixelsPerUnit() const {
        return orthographicSize > 0 ? screen.y / 2 / orthographicSize : 1;
    }
    // Pixels from the bottom-left corner; z is the distance along the view.
    engine::Vector3 WorldToScreen(const engine::Vector3& world) const;
    engine::Vector3 ScreenToWorld(const engine::Vector3& screenPoint) const;
    engine::Ray ScreenPointToRay(engine::Vector2 screenPoint) const;
    // Changes whenever the mapping does.
    std::uint64_t Stamp() const;

    // The view of the screen with no camera.
    static UIView Default();
    // The view of the UI camera that draws `layer`, else the default.
    static UIView ForLayer(int layer);
};

}  // namespace toolkit
