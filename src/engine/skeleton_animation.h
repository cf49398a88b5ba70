#pragma once
// Skeletal 2D animations as the scenes carry them: the component, its enable flag, the skeleton
// data it plays (an asset of the game's bundles) and its transform. The animation runtime
// itself is not part of the shell; the loading screen switches these on and the stretch
// component scales their objects. SkeletonAnimation stands in the world, SkeletonGraphic in a
// canvas; both share SkeletonRenderer's fields.

#include <string>

#include "engine/asset.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/field_codec.h"

namespace engine {

class SkeletonRenderer : public Behaviour {
  public:
    Handle<Asset> skeletonDataAsset;
    // The skin and animation it starts with (names inside the skeleton data).
    std::string initialSkinName;
    std::string startingAnimation;
    bool startingLoop = true;

    template <class D>
    static void Describe(D& d) {
        d.Name("SkeletonRenderer").Base(kClass<Behaviour>);
        d.Field("skeletonDataAsset", &SkeletonRenderer::skeletonDataAsset);
        d.Field("initialSkinName", &SkeletonRenderer::initialSkinName);
        d.Field("startingAnimation", &SkeletonRenderer::startingAnimation);
        d.Field("startingLoop", &SkeletonRenderer::startingLoop);
    }
};

class SkeletonAnimation : public SkeletonRenderer {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("SkeletonAnimation").Base(kClass<SkeletonRenderer>);
    }
};

class SkeletonGraphic : public SkeletonRenderer {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("SkeletonGraphic").Base(kClass<SkeletonRenderer>);
    }
};

}  // namespace engine
