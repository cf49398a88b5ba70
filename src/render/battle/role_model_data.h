/*
 * A data holder: public lists of handles that Describe publishes under the members' own names, for
 * other code to read. Nothing here fills, checks or plays them.
 */
#pragma once
// What a unit model offers the battle scripts: the attachment points of its attack and skill
// effects with the effect objects for each, and where its projectiles start.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace shell {

class RoleModelData : public engine::Behaviour {
  public:
    using Points = std::vector<engine::Handle<engine::Transform>>;
    using Effects = std::vector<engine::Handle<engine::SceneObject>>;

    // The class overrides no per-frame method, so stepping is turned off for it.
    RoleModelData() { SetStepped(false); }

    // Attachment points and effect objects sit in separate lists, one pair for the attack and one
    // for each of three skills. Nothing here keeps the two lists of a pair the same length, so a
    // reader should check both sizes, and test each handle before using it.
    Points effectAtkBones;
    Effects effectAtkBonesEffect;
    Points effectAtkSkill1Bones;
    Effects effectAtkSkill1BonesEffect;
    Points effectAtkSkill2Bones;
    Effects effectAtkSkill2BonesEffect;
    Points effectAtkSkill3Bones;
    Effects effectAtkSkill3BonesEffect;
    // The projectile start points have no partner list of effect objects.
    Points atkBulletStartPoints;
    Points skill1BulletStartPoints;
    Points skill2BulletStartPoints;
    Points skill3BulletStartPoints;

    template <class D>
    static void Describe(D& d) {
        // Names and members are paired by hand: a new list needs its own Field line, or it stays
        // undescribed.
        d.Name("RoleModelData").Base(engine::kClass<engine::Behaviour>);
        d.Field("effectAtkBones", &RoleModelData::effectAtkBones);
        d.Field("effectAtkBonesEffect", &RoleModelData::effectAtkBonesEffect);
        d.Field("effectAtkSkill1Bones", &RoleModelData::effectAtkSkill1Bones);
        d.Field("effectAtkSkill1BonesEffect", &RoleModelData::effectAtkSkill1BonesEffect);
        d.Field("effectAtkSkill2Bones", &RoleModelData::effectAtkSkill2Bones);
        d.Field("effectAtkSkill2BonesEffect", &RoleModelData::effectAtkSkill2BonesEffect);
        d.Field("effectAtkSkill3Bones", &RoleModelData::effectAtkSkill3Bones);
        d.Field("effectAtkSkill3BonesEffect", &RoleModelData::effectAtkSkill3BonesEffect);
        d.Field("atkBulletStartPoints", &RoleModelData::atkBulletStartPoints);
        d.Field("skill1BulletStartPoints", &RoleModelData::skill1BulletStartPoints);
        d.Field("skill2BulletStartPoints", &RoleModelData::skill2BulletStartPoints);
        d.Field("skill3BulletStartPoints", &RoleModelData::skill3BulletStartPoints);
    }
};

}  // namespace shell
