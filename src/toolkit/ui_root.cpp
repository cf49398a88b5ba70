/*
 * Works out how many UI units the screen's height shows and scales the root to match. UpdateScale
 * asks activeHeight, which picks its rule through activeScaling and, with both fits on,
 * FitsByHeight. The screen size is read afresh on each call, so a resize needs no notification.
 */
#include "toolkit/ui_root.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_math.h"

namespace toolkit {

bool UIRoot::FitsByHeight(int screenWidth, int screenHeight, int designWidth, int designHeight) {
    if (screenHeight <= 0 || designHeight <= 0) return false;
    // Equal ratios give false, yet both fits then agree: 1920×1080 against 1280×720 goes by width
    // and yields 1280 * 1080 / 1920 = 720.
    return static_cast<double>(screenWidth) / screenHeight >
           static_cast<double>(designWidth) / designHeight;
}

UIRoot::Scaling UIRoot::activeScaling() const {
    if (scalingStyle != Scaling::ConstrainedOnMobiles) return scalingStyle;
    engine::App* app = engine::App::Current();
    bool mobile = !app || app->GetPlatform() == engine::Platform::Android ||
                  app->GetPlatform() == engine::Platform::IOS;
    return mobile ? Scaling::Constrained : Scaling::Flexible;
}

int UIRoot::activeHeight() const {
    engine::Vector2 screen = engine::CurrentScreenSize();
    int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
    // std::clamp needs a low bound no greater than the high one, so a maximumHeight below
    // minimumHeight is raised to it.
    if (activeScaling() == Scaling::Flexible)
        return std::clamp(h, minimumHeight, std::max(minimumHeight, maximumHeight));
    int mw = std::max(1, manualWidth), mh = std::max(1, manualHeight);
    bool byHeight = fitHeight;
    if (fitWidth && fitHeight)
        byHeight = FitsByHeight(w, h, mw, mh);
    else if (!fitWidth && !fitHeight)
        return mh;
    // A zero width must not reach the division below. By width, a 1280 wide design on 1024×768
    // shows 1280 * 768 / 1024 = 960 units.
    if (byHeight || w <= 0) return mh;
    // By width: the design width spans the screen, the height follows the screen's ratio.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(mw) * h / w)));
}

float UIRoot::pixelSizeAdjustment() const {
    float h = engine::CurrentScreenSize().y;
    return h > 0 ? static_cast<float>(activeHeight()) / h : 1;
}

float UIRoot::GetPixelSizeAdjustment(const engine::SceneObject& go) {
    UIRoot* root = go.GetComponentInParent<UIRoot>(true);
    return root ? root->pixelSizeAdjustment() : 1;
}

void UIRoot::UpdateScale() {
    float s = 2.0f / static_cast<float>(std::max(1, activeHeight()));
    engine::Vector3 scale{s, s, s};
    engine::Transform& t = GetTransform();
    // Writing an equal scale would still count as a change of every widget below.
    if (!(t.LocalScale() == scale)) t.SetLocalScale(scale);
}

}  // namespace toolkit
