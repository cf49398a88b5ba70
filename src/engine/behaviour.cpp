/*
 * Goes through the owner's lifecycle when there is one, else sets the flag directly.
 */
#include "engine/behaviour.h"

#include "engine/object_lifecycle.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
    if (owner_)
        owner_->Lifecycle().SetEnabled(*this, enabled);
    else
        enabled_ = enabled;
}

}  // namespace engine
