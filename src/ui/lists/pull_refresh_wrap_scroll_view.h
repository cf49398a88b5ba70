#pragma once
// A WrapScrollView with pull-to-refresh: while the user pulls the list more than 80 units past
// its end, LoadingNode shows; when the pull is let go that far (the list restricts itself to
// its bounds), RefreshDelegate runs once and IsLoadingNew is set. No further call happens until
// the scripts clear IsLoadingNew. Nothing happens unless IsLoadingEnabled.

#include <functional>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "ui/lists/wrap_scroll_view.h"

namespace shell {

class PullRefreshWrapScrollView : public WrapScrollView {
  public:
    // How far past its end (in local units) a pull must go to refresh.
    static constexpr float kPullDistance = 80;

    bool IsLoadingNew = false;
    bool IsLoadingEnabled = false;
    engine::Handle<engine::SceneObject> LoadingNode;
    std::function<void()> RefreshDelegate;

    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical) override;
    void Drag() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("PullRefreshWrapScrollView").Base(engine::kClass<WrapScrollView>);
        d.Field("IsLoadingNew", &PullRefreshWrapScrollView::IsLoadingNew);
        d.Field("IsLoadingEnabled", &PullRefreshWrapScrollView::IsLoadingEnabled);
        d.Field("LoadingNode", &PullRefreshWrapScrollView::LoadingNode);
        d.Field("RefreshDelegate", &PullRefreshWrapScrollView::RefreshDelegate,
                engine::kScriptOnly);
    }

  private:
    // The offset that would bring the content's bounds back into the clipped area.
    bool Constraint(engine::Vector3& out);
};

}  // namespace shell
