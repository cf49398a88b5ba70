#pragma once
// The toolkit's bookkeeping for one running world (an engine world service): the enabled
// panels, the widgets waiting for a panel, the hit boxes, the UI cameras, the one draw source
// that draws every panel's batches, and the pointer's state as the UI camera tracks it.

#include <cstdint>
#include <vector>

#include "engine/draw_list.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "toolkit/ui_camera.h"

namespace engine {
class Runtime;
}

namespace toolkit {

class UILabel;
class UIPanel;
class UIWidget;

class ToolkitWorld {
  public:
    ~ToolkitWorld();

    // The toolkit of `c`'s world; of the running world (null without a runtime).
    static ToolkitWorld& Of(const engine::Component& c);
    static ToolkitWorld* Current();

    void AddPanel(UIPanel* p);
    void RemovePanel(UIPanel* p);
    void AddOrphan(UIWidget* w);
    void RemoveOrphan(UIWidget* w);
    // Brings every panel up to date, once per frame (again when forced).
    void UpdatePanels(bool force = false);
    void Draw(engine::DrawList& out);

    std::vector<UIPanel*> panels;  // drawing order after UpdatePanels
    std::vector<UIWidget*> orphans;
    // The enabled labels, asked every frame whether their glyphs are out of date.
    std::vector<UILabel*> labels;
    std::vector<UICamera*> cameras;

    // The pointer as the UI camera sees it.
    UICamera::MouseOrTouch touch;
    engine::Handle<UICamera> currentCamera;
    engine::Handle<engine::SceneObject> hovered;
    engine::Handle<engine::SceneObject> selected;
    engine::Handle<engine::SceneObject> lastClicked;
    double lastClickTime = -1;
    std::int64_t processedFrame = -1;
    bool suspended = false;
    std::uint64_t nextPanelOrder = 1;

  private:
    // Labels whose font atlas moved their glyphs are laid out again; true when there were any.
    bool RefreshLabels();

    engine::Runtime* runtime_ = nullptr;
    engine::DrawSources::Id source_ = 0;
    std::int64_t updatedFrame_ = -1;
};

}  // namespace toolkit
