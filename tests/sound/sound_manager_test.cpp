// The sound manager's volumes never go below the floor, and the player's switches come from
// the settings store (missing counts as on).

#include <gtest/gtest.h>

#include "core/core_test_env.h"
#include "sound/sound_manager.h"

namespace {

using coretest::ShellEnv;

TEST(SoundManagerTest, VolumesAreRaisedToTheFloor) {
    ShellEnv env;
    auto* sound = env.facade().AddManager<shell::SoundManager>(shell::ManagerName::Sound);
    env.Frames();
    EXPECT_FLOAT_EQ(sound->BGVolume(), 1.0f);
    sound->SetBGVolume(0);
    EXPECT_FLOAT_EQ(sound->BGVolume(), shell::SoundManager::kVolumeFloor);
    sound->SetEffectVolume(-3);
    EXPECT_FLOAT_EQ(sound->effectVolume, shell::SoundManager::kVolumeFloor);
    sound->SetEffectVolume(0.5f);
    EXPECT_FLOAT_EQ(sound->effectVolume, 0.5f);
}

TEST(SoundManagerTest, ThePlayersSwitchesComeFromTheSettingsStore) {
    ShellEnv env;
    auto* sound = env.facade().AddManager<shell::SoundManager>(shell::ManagerName::Sound);
    EXPECT_TRUE(sound->CanPlayBackSound());
    EXPECT_TRUE(sound->CanPlaySoundEffect());
    env.app->Settings().SetInt("Brakmor_BackSound", 0);
    env.app->Settings().SetInt("Brakmor_SoundEffect", 2);
    EXPECT_FALSE(sound->CanPlayBackSound());
    EXPECT_FALSE(sound->CanPlaySoundEffect());
    env.app->Settings().SetInt("Brakmor_SoundEffect", 1);
    EXPECT_TRUE(sound->CanPlaySoundEffect());
}

}  // namespace
