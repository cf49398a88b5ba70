#pragma once
// Puts every renderer of this object and its active descendants into one sorting order, so an
// effect placed in a screen draws where the screen wants it.

#include "engine/behaviour.h"

namespace shell {

class UIEffect : public engine::Behaviour {
  public:
    void OnEnable() override;
    // Sets `order` on the renderers now (also what enabling does).
    void Apply();

    int order = 0;
};

}  // namespace shell
