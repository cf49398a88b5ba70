/*
 * Passes its own scene object to DontDestroyOnLoad when the component starts.
 */
#include "core/un_destroy.h"

#include "engine/object.h"

namespace shell {

void UnDestroy::Start() {
    engine::Object::DontDestroyOnLoad(&Owner());
}

}  // namespace shell
