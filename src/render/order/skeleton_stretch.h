#pragma once
// Widens a skeletal animation object on screens wider than a target aspect ratio, on its first
// frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector2.h"

namespace shell {

class SkeletonStretch : public engine::Behaviour {
  public:
    float TargetWidthHeightRatio = 0;
    engine::Vector2 originalLocalScale;

    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SkeletonStretch").Base(engine::kClass<engine::Behaviour>);
        d.Field("TargetWidthHeightRatio", &SkeletonStretch::TargetWidthHeightRatio);
        d.Field("originalLocalScale", &SkeletonStretch::originalLocalScale,
                engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
