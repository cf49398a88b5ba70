#pragma once
// A text label: the status line, dialog texts and button captions.

#include <string>

#include "toolkit/ui_widget.h"

namespace toolkit {

class UILabel : public UIWidget {
  public:
    std::string text;

    template <class D>
    static void Describe(D& d) {
        d.Name("UILabel").Base(engine::kClass<UIWidget>);
        d.Field("text", &UILabel::text);
    }
};

}  // namespace toolkit
