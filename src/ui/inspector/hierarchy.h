#pragma once
// An on-device debug overlay, drawn with the immediate-mode GUI: a "Show Hierarchy" button that
// opens a list of the scene tree, where "+" / "-" expand and collapse a node and "√" / "×"
// switch an object on and off (grey names are inactive in the hierarchy). While it is open the
// engine UI's event system is switched off, so touches do not reach the screens underneath.
// The root list is read once a second (RefreshRoots); children are read on every pass.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/gui_style.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/vector2.h"

namespace shell {

class Hierarchy : public engine::Behaviour {
  public:
    static constexpr float kLeft = 250;
    static constexpr double kRefreshSeconds = 1;

    engine::Handle<engine::EventSystem> m_EventSystem;
    engine::GuiStyle m_Style;
    std::vector<engine::Handle<engine::SceneObject>> m_Roots;
    std::vector<engine::Handle<engine::SceneObject>> m_Expends;
    engine::Vector2 m_ScrollPosition;
    bool m_Show = false;

    // The active root objects of the open scenes, by sibling index.
    void RefreshRoots();
    bool IsExpanded(const engine::SceneObject* go) const;

    void Start() override;
    void OnGUI() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Hierarchy").Base(engine::kClass<engine::Behaviour>);
        d.Field("m_Show", &Hierarchy::m_Show, engine::kScriptOnlyReadOnly);
        d.Field("m_ScrollPosition", &Hierarchy::m_ScrollPosition, engine::kScriptOnly);
        d.Field("m_Roots", &Hierarchy::m_Roots, engine::kScriptOnlyReadOnly);
        d.Field("m_Expends", &Hierarchy::m_Expends, engine::kScriptOnlyReadOnly);
        d.Field("m_EventSystem", &Hierarchy::m_EventSystem, engine::kScriptOnlyReadOnly);
    }

  private:
    engine::Routine RefreshEverySecond();
    void DrawNode(engine::SceneObject& go, int depth);
};

}  // namespace shell
