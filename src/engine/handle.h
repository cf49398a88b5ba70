#pragma once
// Code that does not own an engine object (the shell, the Lua userdata, routines) keeps a
// Handle: it reads null once the object is destroyed, so a stale reference is never a dangling
// pointer.

#include "base/trackable.h"

namespace engine {

template <class T>
using Handle = base::WeakRef<T>;

}  // namespace engine
