/*
 * Keeps the world's collider list matched to the enabled boxes; the search before adding stops a
 * box being listed twice.
 */
#include "toolkit/box_collider.h"

#include <algorithm>

#include "toolkit/toolkit_world.h"

namespace toolkit {

void BoxCollider::OnEnable() {
    auto& list = ToolkitWorld::Of(*this).colliders;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BoxCollider::OnDisable() {
    std::erase(ToolkitWorld::Of(*this).colliders, this);
}

}  // namespace toolkit
