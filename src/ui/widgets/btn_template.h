#pragma once
// A button slot with one prepared button per style; SetType shows exactly one of them.

#include <vector>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"
#include "ui/widgets/btn_type.h"
#include "ui/widgets/ui_component_base.h"

namespace shell {

class BtnTemplate : public UIComponentBase {
  public:
    // Activates button `type` of btnList and deactivates the others; that button becomes
    // showBtn. A type outside the list hides every button and leaves showBtn as it was.
    void SetType(BtnType type);

    std::vector<engine::Handle<toolkit::UIButton>> btnList;
    engine::Handle<toolkit::UIButton> showBtn;
    engine::Handle<toolkit::UILabel> label;
    engine::Handle<toolkit::UILabel> numLabel;
    engine::Handle<engine::SceneObject> con;

    template <class D>
    static void Describe(D& d) {
        d.Name("BtnTemplate").Base(engine::kClass<UIComponentBase>);
        d.Field("btnList", &BtnTemplate::btnList);
        d.Field("showBtn", &BtnTemplate::showBtn);
        d.Field("label", &BtnTemplate::label);
        d.Field("numLabel", &BtnTemplate::numLabel);
        d.Field("con", &BtnTemplate::con);
    }
};

}  // namespace shell
