/*
 * Plays a death from SetData to the callback. Each Update lowers the renderers' alpha and the
 * width; the width alone decides the end, after about 0.21 s, when alpha has dropped by only about
 * 0.06.
 */
#include "render/battle/dead_fade.h"

#include "engine/scene_object.h"
#include "engine/time.h"

namespace shell {

void DeadFade::SetData(engine::Transform* root, std::function<void()> finish) {
    roleRoot = engine::Handle<engine::Transform>(root);
    onFadeFinish = std::move(finish);
    _scaleX = 1;
    _renderers.clear();
    for (engine::Renderer* r : Owner().GetComponentsInChildren<engine::Renderer>(false))
        _renderers.emplace_back(r);
    SetEnabled(true);
}

void DeadFade::Update() {
    const float dt = static_cast<float>(engine::Time::DeltaTime());
    for (auto& h : _renderers) {
        engine::Renderer* r = h.Get();
        if (!r) continue;
        engine::Material* m = r->GetMaterial();
        if (!m || !m->HasProperty(kColorProperty)) continue;
        engine::Color c = m->GetColor(kColorProperty);
        c.a -= dt * SPEED;
        m->SetColor(kColorProperty, c);
    }
    _scaleX -= dt * SCALE_SPEED;
    // At 0.05 s a frame the width goes 0.76, 0.52, 0.28, 0.04, and the fifth frame ends the fade.
    if (_scaleX > 0) {
        const engine::Vector3 s = GetTransform().LocalScale();
        GetTransform().SetLocalScale({_scaleX, s.y, s.z});
        return;
    }
    _renderers.clear();
    // Disabled before the callback, so a SetData made inside it can enable the component again.
    // The callback is run from a copy because SetData replaces onFadeFinish.
    SetEnabled(false);
    if (engine::Transform* root = roleRoot.Get()) root->Owner().SetActive(false);
    if (auto done = onFadeFinish) done();
}

}  // namespace shell
