#pragma once
// A string a scene object carries for the scripts.

#include <string>

#include "engine/component.h"

namespace shell {

class UIParam : public engine::Component {
  public:
    std::string param;
};

}  // namespace shell
