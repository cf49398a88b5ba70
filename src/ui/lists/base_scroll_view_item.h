#pragma once
// An optional base for the component on one item renderer of a WrapScrollView: the list tells
// it which list owns it when it makes the cell, and derived cell components fill themselves
// in UpdateData.

#include "bridge/lua_ref.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "ui/widgets/widget_ui_base.h"

namespace shell {

class WrapScrollView;

class BaseScrollViewItem : public WidgetUIBase {
  public:
    void Init(WrapScrollView* parentList);
    // Does nothing here; meant for derived cell components.
    virtual void UpdateData(const bridge::LuaRef& data) {}

    WrapScrollView* list() const;

    template <class D>
    static void Describe(D& d) {
        d.Name("BaseScrollViewItem").Base(engine::kClass<WidgetUIBase>);
    }

  private:
    engine::Handle<WrapScrollView> _list;
};

}  // namespace shell
