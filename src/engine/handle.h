#pragma once
// Code that does not own an engine object (the shell, the Lua userdata, routines) keeps a
// Handle: it reads null once the object is destroyed, so a stale reference is never a dangling
// pointer. It is the base layer's handle, named in the engine's namespace for the engine's users.

#include "base/handle.h"

namespace engine {

using base::Handle;

}  // namespace engine
