#pragma once
// A toolkit label that cuts its text to its width and height: limit() wraps the text into the
// label and, when it does not all fit, shows the lines that fit less their last character,
// followed by "...".

#include "engine/class_description.h"
#include "toolkit/ui_label.h"

namespace shell {

class UILimitLabel : public toolkit::UILabel {
  public:
    static constexpr const char* kEllipsis = "...";

    void limit();

    template <class D>
    static void Describe(D& d) {
        d.Name("UILimitLabel").Base(engine::kClass<toolkit::UILabel>);
    }
};

}  // namespace shell
