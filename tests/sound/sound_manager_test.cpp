// The sound manager: volumes and switches, sound records shared by lower-cased name, repeat
// requests dropped while a sound loads, the interface loop's cancellation, DisposeAll during a
// load, failed loads, and the music source.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio_mixer.h"
#include "engine/audio_null_output.h"
#include "engine/engine_test_util.h"
#include "resources/resource_manager.h"
#include "resources/resources_test_env.h"
#include "sound/sound_manager.h"
#include "support/shell/shell_world.h"

namespace {

using shell::SoundState;
using testsupport::ShellWorld;

// Values below kVolumeFloor, zero and negative alike, are raised to it, and larger ones such as
// 0.5 pass unchanged. For music the raised value must also reach the audio source, not just the
// manager's own getter.
TEST(SoundManagerTest, VolumesAreRaisedToTheFloor) {
    ShellWorld env;
    auto* sound = env.facade().AddManager<shell::SoundManager>(shell::ManagerName::Sound);
    env.Frames();
    EXPECT_FLOAT_EQ(sound->BGVolume(), 1.0f);
    sound->SetBGVolume(0);
    EXPECT_FLOAT_EQ(sound->BGVolume(), shell::SoundManager::kVolumeFloor);
    ASSERT_NE(sound->BGaudio, nullptr);
    EXPECT_FLOAT_EQ(sound->BGaudio->Volume(), shell::SoundManager::kVolumeFloor);
    sound->SetEffectVolume(-3);
    EXPECT_FLOAT_EQ(sound->effectVolume, shell::SoundManager::kVolumeFloor);
    sound->SetEffectVolume(0.5f);
    EXPECT_FLOAT_EQ(sound->effectVolume, 0.5f);
}

// Both switches are on while nothing is stored. A stored 0 turns music off, and 2 turns effects
// off as well, so a nonzero value is not enough to enable them. No frame runs between SetInt and
// the query, so the stored value has to be read on each call.
TEST(SoundManagerTest, ThePlayersSwitchesComeFromTheSettingsStore) {
    ShellWorld env;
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

// A one-second mono 16-bit WAV of a quiet square wave.
std::string Wav() {
    // 8000 frames at 8000 per second make exactly one second, which the looping test relies on
    // when it plays past the end.
    const std::uint32_t rate = 8000, frames = 8000;
    std::string w;
    // RIFF numbers are little-endian, so the lowest byte goes first: 8000 is 0x1F40 and becomes 40
    // 1F 00 00. Shifting makes the result independent of the host's byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus 16000 bytes of samples, so 16036.
    u32(36 + frames * 2);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second: 8000 frames of one 2-byte sample, so 16000. It has to agree with the frame
    // size and bit depth written next.
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(frames * 2);
    // The sign flips every 20 samples, so one period is 40 samples, or 200 Hz. The cast keeps the
    // two's complement bits of -1000, which is how signed 16-bit samples are stored.
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>((i / 20) % 2 ? 1000 : -1000));
    return w;
}

// Adds real bundles under the sound manager, so a request goes through the resource manager and
// completes some frames later. Each bundle holds one clip named like the last part of its path, so
// "sfx/click" yields the clip "click".
class SoundLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"click", "loopa", "loopb", "theme"})
            res.WriteBundle(std::string("sfx/") + name + ".bundle", {{name, "audio", Wav()}});
        res.env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        sound = res.env.facade().AddManager<shell::SoundManager>(shell::ManagerName::Sound);
        res.env.Frames();
    }
    // Gives pending loads time to finish. Tests that expect silence need it too, since a sound
    // that wrongly starts would do so in these frames.
    void Settle() { res.env.Frames(4); }
    // A missing record reads as NotLoad, so this cannot tell it from a record that has not begun
    // loading. Despite its name, isInit holds a SoundState, not a flag.
    SoundState StateOf(const shell::SoundManager::Table& t, const std::string& name) {
        auto it = t.find(name);
        return it == t.end() ? SoundState::NotLoad : it->second->isInit;
    }
    std::string UiClip() {
        auto* c = sound->UIaudio->Clip();
        return c ? c->Name() : std::string();
    }

    restest::ResourcesEnv res;
    shell::SoundManager* sound = nullptr;
};

TEST_F(SoundLoadTest, NamesDifferingInCaseShareOneRecordAndRepeatsAreDropped) {
    sound->PlaySoundEffect("SFX/Click");
    sound->PlaySoundEffect("sfx/click");
    sound->PlaySoundEffect("Sfx/CLICK");
    ASSERT_EQ(sound->sounds().size(), 1u);
    EXPECT_EQ(sound->sounds().begin()->first, "sfx/click");
    EXPECT_EQ(StateOf(sound->sounds(), "sfx/click"), SoundState::Loading);
    EXPECT_EQ(shell::AssetManager::taskCount(), 1u);
    // Stops in the frame where the load completes, with a limit of 10 frames, so a stuck load
    // fails the next assertion instead of hanging the test.
    for (int i = 0; i < 10 && StateOf(sound->sounds(), "sfx/click") != SoundState::Ready; ++i)
        res.env.Frames();
    ASSERT_EQ(StateOf(sound->sounds(), "sfx/click"), SoundState::Ready);
    EXPECT_NE(sound->sounds().at("sfx/click")->clip.Get(), nullptr);
    EXPECT_EQ(sound->BGaudio->OneShotCount(), 1u) << "the dropped requests played too, or none did";
    sound->PlaySoundEffect("SFX/CLICK");
    EXPECT_EQ(sound->BGaudio->OneShotCount(), 2u) << "a loaded sound plays at once";
    // Playing the loaded sound again takes no further reference on its bundle.
    EXPECT_EQ(restest::ResourcesEnv::Refs("sfx/click.bundle"), 1);
}

TEST_F(SoundLoadTest, EffectsSwitchedOffLoadNothing) {
    res.env.app->Settings().SetInt("Brakmor_SoundEffect", 0);
    sound->PlaySoundEffect("sfx/click");
    // The interface loop obeys the effects switch, not the music one. Both requests have to be
    // turned away before a record is made, so nothing is loaded.
    sound->PlayUISoundLoop("sfx/loopa");
    Settle();
    EXPECT_TRUE(sound->sounds().empty());
    EXPECT_EQ(shell::BundleManager::cacheCount(), 0u);
}

TEST_F(SoundLoadTest, OnlyTheLastInterfaceLoopAskedForStarts) {
    sound->PlayUISoundLoop("sfx/loopa");
    sound->PlayUISoundLoop("sfx/loopb");
    Settle();
    EXPECT_EQ(UiClip(), "loopb");
    EXPECT_TRUE(sound->UIaudio->IsPlaying());
    EXPECT_TRUE(sound->UIaudio->loop);
    // The overtaken loop still finishes loading; only its start is cancelled, so its record is
    // ready for a later request.
    EXPECT_EQ(StateOf(sound->sounds(), "sfx/loopa"), SoundState::Ready);

    sound->StopUISound();
    EXPECT_FALSE(sound->UIaudio->IsPlaying());
    EXPECT_EQ(sound->UIaudio->Clip(), nullptr);
}

// Stopping does not abort the load. The record becomes Ready, but the request waiting on it must
// no longer start the source.
TEST_F(SoundLoadTest, StoppingBeforeTheLoopHasLoadedKeepsItFromStarting) {
    sound->PlayUISoundLoop("sfx/loopa");
    sound->StopUISound();
    Settle();
    EXPECT_EQ(StateOf(sound->sounds(), "sfx/loopa"), SoundState::Ready);
    EXPECT_FALSE(sound->UIaudio->IsPlaying());
    EXPECT_EQ(sound->UIaudio->Clip(), nullptr);
}

TEST_F(SoundLoadTest, DisposeAllDuringALoadDisposesTheFinishingRecord) {
    sound->PlaySoundEffect("sfx/click");
    sound->PlayBacksound("sfx/theme");
    // DisposeAll empties the table, so the record has to be taken from it beforehand for the test
    // to see what happens when its load ends.
    auto record = sound->sounds().at("sfx/click");
    sound->DisposeAll();
    EXPECT_TRUE(sound->sounds().empty());
    EXPECT_TRUE(sound->backsounds().empty());
    Settle();
    // Ready means that loading has ended, not that a clip exists: the disposed record reaches
    // Ready with its clip released.
    EXPECT_EQ(record->isInit, SoundState::Ready);
    EXPECT_EQ(record->clip.Get(), nullptr) << "the finished record kept its clip";
    EXPECT_EQ(sound->BGaudio->OneShotCount(), 0u) << "a callback of a disposed record ran";
    EXPECT_FALSE(sound->BGaudio->IsPlaying());
    // Checked again after the load has ended, because the finishing callback must not put the old
    // record back into the table.
    EXPECT_TRUE(sound->sounds().empty());

    // Asking again makes a fresh record that loads and plays.
    sound->PlaySoundEffect("sfx/click");
    Settle();
    EXPECT_EQ(sound->BGaudio->OneShotCount(), 1u);
}

TEST_F(SoundLoadTest, AFailedLoadIsLoggedAndStaysSilent) {
    enginetest::LogCapture log;
    sound->PlaySoundEffect("sfx/None");
    Settle();
    // A failed load also ends in Ready. The record stays under its lower-cased name, so the repeat
    // request below finds it and has no clip to play.
    EXPECT_EQ(StateOf(sound->sounds(), "sfx/none"), SoundState::Ready);
    bool logged = false;
    // The log uses the lower-cased name, although the request was spelled "sfx/None".
    for (auto& e : log.Errors()) logged = logged || e == "Load Sound:sfx/none Failed";
    EXPECT_TRUE(logged);
    sound->PlaySoundEffect("sfx/none");
    Settle();
    EXPECT_EQ(sound->BGaudio->OneShotCount(), 0u);
    EXPECT_EQ(shell::AssetManager::taskCount(), 0u) << "a failed sound was loaded again";
}

TEST_F(SoundLoadTest, MusicLoopsOnTheMusicSourceAndPausesResumesAndStops) {
    sound->PlayBacksound("SFX/Theme");
    Settle();
    ASSERT_NE(sound->BGaudio->Clip(), nullptr);
    EXPECT_EQ(sound->BGaudio->Clip()->Name(), "theme");
    EXPECT_TRUE(sound->BGaudio->loop);
    EXPECT_TRUE(sound->BGaudio->IsPlaying());
    res.env.Frames(12);  // longer than the clip: it loops
    EXPECT_TRUE(sound->BGaudio->IsPlaying());
    sound->PauseBackground();
    EXPECT_TRUE(sound->BGaudio->IsPaused());
    sound->ResumeBackground();
    EXPECT_TRUE(sound->BGaudio->IsPlaying());
    sound->StopBackground();
    EXPECT_FALSE(sound->BGaudio->IsPlaying());
    EXPECT_EQ(sound->BGaudio->Clip(), nullptr);
    // Stopping detaches the clip from the source, but the music record stays in its table.
    EXPECT_EQ(sound->backsounds().size(), 1u);
}

// Effects play as one-shots on the music source, whose volume would scale them too. The manager
// has to cancel that factor out, and the test measures the mixed output at both ends of the music
// range to prove it.
TEST_F(SoundLoadTest, EffectsAreHeardAtTheirOwnVolumeWhateverTheMusicVolume) {
    engine::AudioMixer::Reset();
    // Casting to a reference throws if another output is active, so the test cannot measure the
    // wrong one. The reference is taken after the Reset above and is not used after the one at the
    // end.
    auto& out = dynamic_cast<engine::AudioNullOutput&>(engine::AudioMixer::Output());
    sound->SetEffectVolume(0.5f);
    sound->PlaySoundEffect("sfx/click");
    Settle();  // loads, plays once
    // The order matters: the previous one-shot is stopped and given frames to end, the new volume
    // is set, and old output is flushed before the levels are cleared. Otherwise the peak could
    // come from the earlier sound. The second Flush brings the new sound's last frames into the
    // reading.
    auto peakOfOneShot = [&](float musicVolume) {
        sound->BGaudio->Stop();
        res.env.Frames(2);
        sound->SetBGVolume(musicVolume);
        engine::AudioMixer::Flush();  // what earlier frames mixed is not this sound's
        out.ResetLevels();
        sound->PlaySoundEffect("sfx/click");
        res.env.Frames(3);
        engine::AudioMixer::Flush();
        return out.Peak();
    };
    const float loud = peakOfOneShot(1.0f);
    // A request for 0 becomes kVolumeFloor, so the source is very quiet but not at zero, where no
    // factor could restore the effect's level.
    const float quiet = peakOfOneShot(0.0f);
    EXPECT_FLOAT_EQ(sound->BGaudio->Volume(), shell::SoundManager::kVolumeFloor);
    // Guards the comparison below: two silent runs would agree with each other and prove nothing.
    EXPECT_GT(loud, 0.0f);
    EXPECT_NEAR(quiet, loud, loud * 0.01f) << "the music volume changed how loud effects are";
    engine::AudioMixer::Reset();
}

}  // namespace
