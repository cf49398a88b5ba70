#pragma once
// The toolkit arranges the engine's renderers (meshes, particle effects placed in a screen) by
// their sorting order; it uses the engine's class itself.

#include "engine/renderer.h"

namespace toolkit {

using Renderer = engine::Renderer;

}  // namespace toolkit
