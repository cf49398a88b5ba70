#pragma once
// Scrolls the main texture of its renderer's first own material at a constant speed, by the
// fixed physics step each frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector2.h"

namespace shell {

class test_uv : public engine::Behaviour {
  public:
    float x1speed = 0;
    float y1speed = 0;
    engine::Vector2 offset;

    void Start() override { offset = {0, 0}; }
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("test_uv").Base(engine::kClass<engine::Behaviour>);
        d.Field("x1speed", &test_uv::x1speed);
        d.Field("y1speed", &test_uv::y1speed);
        d.Field("offset", &test_uv::offset, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
