#pragma once
// A string a scene object carries for the scripts.

#include <string>

#include "engine/class_description.h"
#include "engine/component.h"

namespace shell {

class UIParam : public engine::Component {
  public:
    std::string param;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIParam").Base(engine::kClass<engine::Component>);
        d.Field("param", &UIParam::param);
    }
};

}  // namespace shell
