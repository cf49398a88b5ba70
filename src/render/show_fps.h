#pragma once
// An on-screen label with the frame-rate meter's published median.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/gui_style.h"

namespace shell {

class ShowFPS : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("ShowFPS").Base(engine::kClass<engine::Behaviour>);
    }

    // The text style of the label.
    using Style = engine::GuiStyle;

    void Start() override;
    void OnGUI() override;

    const Style& style() const { return m_Style; }

  private:
    Style m_Style;
};

}  // namespace shell
