/*
 * Advances offset before looking for a renderer, so it grows even without one, and by the same
 * amount per Update however long the frame took.
 */
#include "render/effects/test_uv.h"

#include "engine/renderer.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace shell {

void test_uv::Update() {
    const float step = static_cast<float>(engine::Time::FixedDeltaTime());
    offset += engine::Vector2{x1speed, y1speed} * step;
    auto* r = GetComponent<engine::Renderer>();
    if (!r) return;
    const std::vector<engine::Material*> own = r->GetMaterials();
    if (!own.empty() && own.front()) own.front()->SetMainTextureOffset(offset);
}

}  // namespace shell
