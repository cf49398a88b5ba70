#pragma once
// A sprite from an atlas, named by its sprite name; the loading screen swaps the logo this way.

#include <string>

#include "toolkit/ui_widget.h"

namespace toolkit {

class UISprite : public UIWidget {
  public:
    std::string spriteName;

    template <class D>
    static void Describe(D& d) {
        d.Name("UISprite").Base(engine::kClass<UIWidget>);
        d.Field("spriteName", &UISprite::spriteName);
    }
};

}  // namespace toolkit
