/*
 * Plays one main clip and a list of overlapping one-shots into the mixer's block. Update() hands
 * MixVoice() a temporary copy of each voice, then stores the new position or ends the voice.
 * Positions count clip frames and may be fractional, so pitch and differing sample rates only
 * change the step. One pause flag holds the main clip and the one-shots together.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/asset_bundle.h"
#include "engine/audio_mixer.h"
#include "engine/component_registry.h"

namespace engine {

void AudioSource::RegisterType() {
    ComponentRegistry::Instance().Describe<AudioSource>();
}

void AudioSource::ReadClip(const base::Json& v) {
    if (v.is_null()) {
        SetClip(nullptr);
        return;
    }
    if (!v.is_string()) throw FieldError("expected a string, got " + std::string(v.type_name()));
    const std::string name = v.get<std::string>();
    // Bundles are tried in the order listed, and the first that has the name wins.
    for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) {
        if (auto* c = b->LoadAsset<AudioClip>(name)) {
            SetClip(c);
            return;
        }
    }
    throw std::runtime_error("no loaded bundle has the audio clip \"" + name + "\"");
}

base::Json AudioSource::WriteClip() const {
    return Clip() ? base::Json(Clip()->Name()) : base::Json(nullptr);
}

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the same clip again leaves it playing; a different one stops and rewinds the main
    // voice but not the one-shots.
    if (clip_.Get() == clip) return;
    playing_ = false;
    paused_ = false;
    position_ = 0;
    clip_ = clip;
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}
void AudioSource::SetPitch(float pitch) {
    pitch_ = std::clamp(pitch, 0.0f, 3.0f);
}

bool AudioSource::IsPlaying() const {
    if (paused_) return false;
    if (playing_ && clip_) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](const Voice& v) { return v.clip.Get() != nullptr; });
}

double AudioSource::Time() const {
    const AudioClip* c = clip_.Get();
    return c ? position_ / c->Frequency() : 0.0;
}

void AudioSource::SetTime(double seconds) {
    const AudioClip* c = clip_.Get();
    if (!c) return;
    // The upper bound is the end itself: the next mix from there finishes, or wraps to 0 when
    // looping.
    position_ = std::clamp(seconds * c->Frequency(), 0.0, static_cast<double>(c->Samples()));
}

int AudioSource::TimeSamples() const {
    return static_cast<int>(position_);
}

void AudioSource::Play() {
    if (!clip_) return;
    position_ = 0;
    playing_ = true;
    paused_ = false;
}

void AudioSource::Pause() {
    // With nothing to pause the flag stays clear.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
    oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!clip) return;
    paused_ = false;
    oneShots_.push_back(Voice{clip, 0, std::max(0.0f, volumeScale)});
}

void AudioSource::Awake() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

bool AudioSource::MixVoice(Voice& voice, bool looping, float* out, std::size_t frames,
                           int rate) const {
    const AudioClip* c = voice.clip.Get();
    if (!c || c->Samples() == 0) return false;
    // A 44100 Hz clip at pitch 1 into a 48000 Hz output moves 0.91875 clip frames per output
    // frame; at pitch 0 it stays on one frame.
    const double step = static_cast<double>(c->Frequency()) * pitch_ / rate;
    const double length = c->Samples();
    const float* data = c->Data().data();
    const int ch = c->Channels();
    // A muted voice is still mixed, at gain 0, so its position moves on and unmuting joins it
    // where it would have been.
    const float gain = mute || AudioMixer::Paused() ? 0.0f : voice.gain;
    for (std::size_t i = 0; i < frames; ++i) {
        if (voice.position >= length) {
            if (!looping) return false;
            // Keeps the overshoot, so loops stay in time: 10.5 in a 10-frame clip becomes 0.5.
            voice.position = std::fmod(voice.position, length);
        }
        // The fraction is cut off before multiplying by the channels, so the index lands on a
        // frame's first sample.
        const std::size_t at = static_cast<std::size_t>(voice.position) * ch;
        const float left = data[at];
        const float right = ch == 2 ? data[at + 1] : left;
        out[2 * i] += left * gain;
        out[2 * i + 1] += right * gain;
        voice.position += step;
    }
    // Checked again after the last step, so a voice that ends exactly with the block is finished
    // now, not a frame later.
    if (voice.position >= length) {
        if (!looping) return false;
        voice.position = std::fmod(voice.position, length);
    }
    return true;
}

void AudioSource::Update() {
    if (paused_ || AudioMixer::Paused()) return;
    const bool mainActive = playing_ && clip_;
    if (playing_ && !clip_) playing_ = false;  // the clip was unloaded
    // Returns before Block(), so an idle source does not open a block.
    if (!mainActive && oneShots_.empty()) return;
    std::size_t frames = 0;
    float* block = AudioMixer::Block(frames);
    const int rate = AudioMixer::SampleRate();
    if (mainActive) {
        Voice main{clip_, position_, volume_};
        const bool more = MixVoice(main, loop, block, frames, rate);
        if (more) {
            position_ = main.position;
        } else {
            playing_ = false;
            position_ = 0;
        }
    }
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        Voice v = *it;
        // Scaled on the copy: the stored gain stays as given, and a volume change reaches
        // one-shots already playing.
        v.gain = it->gain * volume_;
        const bool more = MixVoice(v, false, block, frames, rate);
        if (more) {
            it->position = v.position;
            ++it;
        } else {
            it = oneShots_.erase(it);
        }
    }
}

}  // namespace engine
