#pragma once
// Underlines a canvas text: on its first frame it copies the child text named textName into a
// child "Underline" of that text, stretched over it, and fills the copy with as many "_" as
// make the source text's preferred width (at least one). y places the line (the marker −999:
// nine tenths of the font size); bold draws it twice as high.

#include <string>

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UILine : public engine::Behaviour {
  public:
    static constexpr float kDeriveY = -999;

    std::string textName;
    float y = kDeriveY;
    bool bold = false;

    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UILine").Base(engine::kClass<engine::Behaviour>);
        d.Field("textName", &UILine::textName);
        d.Field("y", &UILine::y);
        d.Field("bold", &UILine::bold);
    }
};

}  // namespace shell
