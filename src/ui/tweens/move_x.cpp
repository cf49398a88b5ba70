/*
 * Looks the child up again on each call, so a missing one is skipped.
 */
#include "ui/tweens/move_x.h"

#include "engine/transform.h"

namespace shell {

void MoveX::Pin() {
    if (engine::Transform* image = GetTransform().Find("Image"))
        image->SetPosition({kX, GetTransform().Position().y, 0});
}

}  // namespace shell
