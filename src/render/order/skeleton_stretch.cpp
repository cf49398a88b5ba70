#include "render/order/skeleton_stretch.h"

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace shell {

void SkeletonStretch::Start() {
    const engine::Vector3 s = GetTransform().LocalScale();
    originalLocalScale = {s.x, s.y};
    const engine::Screen fallback;
    const engine::Screen& screen =
        engine::App::Current() ? engine::App::Current()->Screen() : fallback;
    if (!(TargetWidthHeightRatio > 0)) {
        // A ratio of 0 would stretch the skeleton without end.
        engine::Log::Warning("SkeletonStretch '" + Name() +
                             "': TargetWidthHeightRatio must be above 0; nothing is stretched");
        return;
    }
    const float r = static_cast<float>(screen.Width()) / static_cast<float>(screen.Height());
    if (r < TargetWidthHeightRatio) return;
    const float k = r / TargetWidthHeightRatio;
    // A 2D skeleton has no depth: z goes to 0.
    GetTransform().SetLocalScale({s.x * k, s.y * k, 0});
}

}  // namespace shell
