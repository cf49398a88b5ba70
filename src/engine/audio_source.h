#pragma once
// A sound player on a scene object: a clip played at a volume and pitch, once or looping, plus
// one-shot sounds layered over it. Each frame (its Update) it mixes its share of the frame
// into the engine's mixer and advances its position by that much real time, so the state is
// observable on any output: IsPlaying, Time and TimeSamples move with the clock.
//
// Play starts the clip from the beginning (again, when it is already playing); Pause keeps the
// position and UnPause goes on from it; Stop ends the clip and the one-shots and rewinds. A clip
// that ends without loop stops the source. A clip unloaded while playing (its bundle went)
// stops it silently. Disabling the component stops it, as engines do.

#include <string>
#include <vector>

#include "base/json.h"
#include "engine/audio_clip.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"

namespace engine {

class RefReader;
class RefWriter;

class AudioSource : public Behaviour {
  public:
    // Registers the component class with its serialized fields ("clip" names an audio clip
    // of a loaded bundle); idempotent.
    static void RegisterType();

    AudioClip* Clip() const { return clip_.Get(); }
    // Changing the clip stops the source.
    void SetClip(AudioClip* clip);

    float Volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);  // clamped to 0..3
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    // The scripts reach sound through the sound manager, never a source of their own.
    template <class D>
    static void Describe(D& d) {
        d.Name("AudioSource").Base(kClass<Behaviour>);
        d.Property("volume", &AudioSource::Volume, &AudioSource::SetVolume, kSerializedOnly);
        d.Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch, kSerializedOnly);
        d.Field("loop", &AudioSource::loop, kSerializedOnly);
        d.Field("mute", &AudioSource::mute, kSerializedOnly);
        d.Field("playOnAwake", &AudioSource::playOnAwake, kSerializedOnly);
        d.Custom(
            "clip", [](AudioSource& s, const base::Json& v, RefReader&) { s.ReadClip(v); },
            [](const AudioSource& s, RefWriter&) { return s.WriteClip(); }, kSerializedOnly);
    }

    bool IsPlaying() const;
    bool IsPaused() const { return paused_; }
    // Position in the clip, in seconds / in frames of the clip.
    double Time() const;
    void SetTime(double seconds);
    int TimeSamples() const;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Plays a clip once over whatever plays, at volume × volumeScale; it does not change Clip.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1);
    // One-shots still sounding.
    std::size_t OneShotCount() const { return oneShots_.size(); }

    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    // "clip" in a file: the name of an audio clip in a loaded bundle, or null.
    void ReadClip(const base::Json& v);
    base::Json WriteClip() const;

    struct Voice {
        Handle<AudioClip> clip;
        double position = 0;  // in frames of the clip
        float gain = 1;
    };
    // Adds `frames` output frames of the voice into `out`; false once it has ended.
    bool MixVoice(Voice& voice, bool looping, float* out, std::size_t frames, int rate) const;

    Handle<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
