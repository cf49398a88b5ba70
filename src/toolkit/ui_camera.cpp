#include "toolkit/ui_camera.h"

#include "engine/scene_object.h"

namespace toolkit {

bool UICamera::Notify(engine::SceneObject* go, std::string_view eventName) {
    if (go == nullptr || !go->IsAlive() || !go->ActiveInHierarchy()) return false;
    return go->SendMessage(eventName);
}

}  // namespace toolkit
