/*
 * Projects the object through a cached camera onto the ground and hands the hit to the plane's
 * material; a ray that misses leaves the material's previous position in place.
 */
#include "render/fog/fog_of_war_player.h"

#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/scene_object.h"

namespace shell {

void FogOfWarPlayer::Start() {
    // Looked up once, so a camera that becomes main later is not picked up.
    _camera = engine::Handle<engine::Camera>(engine::Camera::Main());
}

void FogOfWarPlayer::Update() {
    engine::Camera* cam = _camera.Get();
    engine::Transform* plane = FogOfWarPlane.Get();
    if (!cam || !plane) return;
    const engine::Vector3 screen = cam->WorldToScreenPoint(GetTransform().Position());
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(cam->ScreenPointToRay(screen), hit, kReach, kGroundLayerMask))
        return;
    auto* r = plane->Owner().GetComponent<engine::Renderer>();
    engine::Material* m = r ? r->GetMaterial() : nullptr;
    if (m) m->SetVector(PropertyName(), {hit.point.x, hit.point.y, hit.point.z, 0});
}

}  // namespace shell
