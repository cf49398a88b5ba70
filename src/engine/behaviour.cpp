#include "engine/behaviour.h"

#include "engine/world.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
    if (owner_)
        owner_->GetWorld().SetEnabled(*this, enabled);
    else
        enabled_ = enabled;
}

}  // namespace engine
