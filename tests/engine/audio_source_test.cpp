/*
 * Plays clips through an AudioSource in a stepped engine and reads the result from a null output,
 * which counts the frames written and keeps the latest peak level. Each step moves the clock by
 * 0.1 s, and Frames() flushes the mixer before a test looks at the output. Clips with one constant
 * level make the expected peaks plain products and sums of levels and volumes. Later tests take
 * clips and scenes from bundles written to a temporary directory, which the base fixture unloads
 * in TearDown.
 */
#include "engine/audio_source.h"

#include <gtest/gtest.h>

#include "bundle_test_util.h"
#include "engine/audio_mixer.h"
#include "engine/audio_null_output.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"

namespace {

using namespace engine;

// 0.1 s frames; the null output runs at 1000 Hz so one frame is 100 output frames.
class AudioSourceTest : public bundletest::BundleFixture {
  protected:
    void SetUp() override {
        auto out = std::make_unique<AudioNullOutput>(1000);
        // Taken before the move, which leaves `out` empty. The mixer owns the output from then on,
        // and `out_` only looks at it.
        out_ = out.get();
        AudioMixer::SetOutput(std::move(out));
        auto* o = SceneObject::Create("Speaker");
        src_ = o->AddComponent<AudioSource>();
        rt_.Step();  // the source starts
    }
    // A mono clip at 1000 Hz, `seconds` long, every sample at `level`.
    std::unique_ptr<AudioClip> Clip(double seconds, float level) {
        // At 1000 Hz mono, frames and samples are the same number: 0.35 s gives 350. The clip
        // lives as long as the caller keeps the returned pointer, since the source is handed a raw
        // one.
        auto c = AudioClip::Create("tone", static_cast<int>(seconds * 1000), 1, 1000);
        c->SetData(std::vector<float>(static_cast<std::size_t>(seconds * 1000), level), 0);
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt_.Step();
        AudioMixer::Flush();
    }

    // As a member it exists before SetUp creates the speaker, and it is destroyed only after
    // TearDown has cleared the bundles and the mixer.
    Runtime rt_{enginetest::FixedClock(0.1)};
    AudioNullOutput* out_ = nullptr;
    AudioSource* src_ = nullptr;
};

TEST_F(AudioSourceTest, PlayAdvancesWithTheClockAndStopsAtTheEnd) {
    auto clip = Clip(0.35, 0.8f);
    src_->SetClip(clip.get());
    EXPECT_FALSE(src_->IsPlaying());
    src_->Play();
    EXPECT_TRUE(src_->IsPlaying());
    Frames(2);
    EXPECT_NEAR(src_->Time(), 0.2, 1e-9);
    EXPECT_EQ(src_->TimeSamples(), 200);
    EXPECT_EQ(out_->FramesWritten(), 200u);
    EXPECT_FLOAT_EQ(out_->LastPeak(), 0.8f);
    // The clip has 350 frames, so the fourth step runs past its end. The source then stops and its
    // time returns to 0 instead of resting at 0.35.
    Frames(2);
    EXPECT_FALSE(src_->IsPlaying());
    EXPECT_EQ(src_->Time(), 0.0);
}

TEST_F(AudioSourceTest, LoopPauseUnPauseAndStop) {
    auto clip = Clip(0.15, 0.5f);
    src_->SetClip(clip.get());
    src_->loop = true;
    src_->Play();
    Frames(3);  // 0.3 s into a 0.15 s loop
    EXPECT_TRUE(src_->IsPlaying());
    // 0.3 s is exactly two rounds of 0.15 s, so the time has wrapped to the start.
    EXPECT_NEAR(src_->Time(), 0.0, 1e-9);
    Frames(1);
    EXPECT_NEAR(src_->Time(), 0.1, 1e-9);

    src_->Pause();
    EXPECT_FALSE(src_->IsPlaying());
    EXPECT_TRUE(src_->IsPaused());
    // Pausing holds the position, and with nothing else playing the output receives no frames at
    // all, not even silent ones.
    const auto written = out_->FramesWritten();
    Frames(2);
    EXPECT_NEAR(src_->Time(), 0.1, 1e-9);
    EXPECT_EQ(out_->FramesWritten(), written);
    src_->UnPause();
    Frames(1);
    // Resumes from 0.1: one step makes 0.2, which wraps past 0.15 to 0.05.
    EXPECT_NEAR(src_->Time(), 0.05, 1e-9);

    // Play restarts from the beginning; Stop rewinds.
    src_->Play();
    EXPECT_EQ(src_->Time(), 0.0);
    Frames(1);
    src_->Stop();
    EXPECT_FALSE(src_->IsPlaying());
    EXPECT_EQ(src_->Time(), 0.0);
}

TEST_F(AudioSourceTest, VolumeScalesTheMixAndOneShotsLayerOverIt) {
    auto music = Clip(1.0, 0.5f);
    auto hit = Clip(0.1, 0.4f);
    src_->SetClip(music.get());
    src_->SetVolume(0.5f);
    src_->Play();
    Frames(1);
    EXPECT_NEAR(out_->LastPeak(), 0.25f, 1e-6);
    src_->PlayOneShot(hit.get(), 2.0f);  // 0.4 × 2 × 0.5
    EXPECT_EQ(src_->OneShotCount(), 1u);
    Frames(1);
    // The hit lasts 100 frames, exactly this one step, so the peak is 0.65 here and 0.25 again in
    // the next. The scale of 2 is not cut to 1, or the hit would add only 0.2.
    EXPECT_NEAR(out_->LastPeak(), 0.25f + 0.4f, 1e-6);
    Frames(1);
    EXPECT_EQ(src_->OneShotCount(), 0u);
    EXPECT_NEAR(out_->LastPeak(), 0.25f, 1e-6);
    EXPECT_EQ(src_->Clip(), music.get());

    src_->mute = true;
    Frames(1);
    EXPECT_EQ(out_->LastPeak(), 0.0f);
    // Muting takes the level to zero, but the source still counts as playing.
    EXPECT_TRUE(src_->IsPlaying());
    src_->mute = false;
    AudioMixer::SetMasterVolume(0.5f);
    Frames(1);
    // 0.5 × 0.5 × 0.5. The master volume acts on the mix and leaves the source's own volume as it
    // was.
    EXPECT_NEAR(out_->LastPeak(), 0.125f, 1e-6);
    EXPECT_EQ(src_->Volume(), 0.5f);
    src_->SetVolume(7);
    EXPECT_EQ(src_->Volume(), 1.0f);
}

TEST_F(AudioSourceTest, OneShotsAloneCountAsPlaying) {
    auto hit = Clip(0.15, 0.3f);
    src_->PlayOneShot(hit.get());
    EXPECT_TRUE(src_->IsPlaying());
    // The 0.15 s hit ends within the second step. No clip was ever set, so the one-shot alone kept
    // IsPlaying true.
    Frames(2);
    EXPECT_FALSE(src_->IsPlaying());
    src_->PlayOneShot(nullptr);
    EXPECT_FALSE(src_->IsPlaying());
}

TEST_F(AudioSourceTest, AClipUnloadedWithItsBundleStopsTheSourceSilently) {
    BundleWriter w("sound/click.bundle");
    w.Add("click", "audio", bundletest::Wav16(1000, 0.5f, 1000));
    AssetBundle* b = AssetBundle::LoadFromFile(WriteBundle("click.bundle", w).string());
    ASSERT_NE(b, nullptr);
    src_->SetClip(b->LoadAsset<AudioClip>("click"));
    src_->Play();
    Frames(1);
    EXPECT_TRUE(src_->IsPlaying());
    // The clip is 1 s long and only 0.1 s has played, so what stops the source is the unload.
    // Passing true takes the loaded clip as well: the source reports null at once, and the next
    // step ends the playing.
    b->Unload(true);
    EXPECT_EQ(src_->Clip(), nullptr);
    Frames(1);
    EXPECT_FALSE(src_->IsPlaying());
}

TEST_F(AudioSourceTest, ScenesSetItsFieldsAndTheClipFromALoadedBundle) {
    BundleWriter w("sound/theme.bundle");
    w.Add("theme", "audio", bundletest::Wav16(2000, 0.5f, 1000));
    // Loaded before the scene, because the scene's "clip" field holds only the name "theme", which
    // is looked up among the loaded bundles.
    ASSERT_NE(AssetBundle::LoadFromFile(WriteBundle("theme.bundle", w).string()), nullptr);
    BundleWriter s("scenes/assetbundle/menu.scene.bundle");
    s.Add("Menu", "scene", std::string_view(R"({"objects":[{"name":"Music","components":[
        {"type":"AudioSource","fields":{"clip":"theme","loop":true,"volume":0.25,"playOnAwake":true}}]}]})"));
    ASSERT_NE(AssetBundle::LoadFromFile(WriteBundle("menu.bundle", s).string()), nullptr);
    rt_.Scenes().LoadScene("Menu");
    auto* music = rt_.Scenes().FindObject("Music");
    ASSERT_NE(music, nullptr);
    auto* a = music->GetComponent<AudioSource>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->loop);
    EXPECT_EQ(a->Volume(), 0.25f);
    ASSERT_NE(a->Clip(), nullptr);
    EXPECT_EQ(a->Clip()->Name(), "theme");
    // No Play or Step was called here, so playOnAwake took effect during LoadScene.
    EXPECT_TRUE(a->IsPlaying());
}

// A wrong value is the scene reader's own clear fault (it was the JSON library's "type must be
// number, but is string").
TEST_F(AudioSourceTest, AWrongFieldValueIsAClearFault) {
    enginetest::LogCapture log;
    // 1e39 is a valid JSON number and fits a double, but the largest float is about 3.4e38.
    for (const char* fields : {R"("volume": "loud")", R"("pitch": 1e39)", R"("clip": 5)"}) {
        BundleWriter s("scenes/assetbundle/bad.scene.bundle");
        s.Add("Bad", "scene",
              std::string(R"({"objects":[{"components":[{"type":"AudioSource","fields":{)") +
                  fields + "}}]}]}");
        auto* bundle = AssetBundle::LoadFromFile(WriteBundle("bad.bundle", s).string());
        ASSERT_NE(bundle, nullptr);
        rt_.Scenes().LoadScene("Bad");
        // Each round reuses the same file and scene name, so the old bundle goes before the next
        // takes its place.
        bundle->Unload(true);
    }
    const auto errors = log.Errors();
    // One error per round, in loop order, which is what lets the checks below index by round.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("fields.volume: expected a number, got string"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("fields.pitch: 1e+39 is out of range for a float"), std::string::npos)
        << errors[1];
    EXPECT_NE(errors[2].find("fields.clip: expected a string, got number"), std::string::npos)
        << errors[2];
}

}  // namespace
