#pragma once
// The box a toolkit object is hit in is the engine's box collider: `center` and `size` in the
// object's local space. The UI camera hits it where the pointer's ray crosses the plane
// z = center.z inside the box's x-y extent. Widgets with autoResizeBoxCollider keep it the size
// of their rectangle.

#include "engine/collider.h"

namespace toolkit {

using BoxCollider = engine::BoxCollider;

}  // namespace toolkit
