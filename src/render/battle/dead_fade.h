#pragma once
// A unit's death: its renderers fade and its width collapses; when the width is gone the unit's
// root is hidden and onFadeFinish is called, once per SetData.

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/renderer.h"
#include "engine/transform.h"

namespace shell {

class DeadFade : public engine::Behaviour {
  public:
    // The single-precision values just below 0.3 and 4.8.
    static constexpr float SPEED = 0.29999998f;
    static constexpr float SCALE_SPEED = 4.7999997f;
    // The colour property the units' shaders fade.
    static constexpr const char* kColorProperty = "color";

    // Starts the fade (and enables the component).
    void SetData(engine::Transform* roleRoot, std::function<void()> onFadeFinish);
    void Update() override;

    std::vector<engine::Handle<engine::Renderer>> _renderers;
    float _scaleX = 1;
    engine::Handle<engine::Transform> roleRoot;
    std::function<void()> onFadeFinish;

    template <class D>
    static void Describe(D& d) {
        d.Name("DeadFade").Base(engine::kClass<engine::Behaviour>);
        d.Field("roleRoot", &DeadFade::roleRoot);
        d.Field("onFadeFinish", &DeadFade::onFadeFinish, engine::kScriptOnly);
        d.Field("_scaleX", &DeadFade::_scaleX, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
