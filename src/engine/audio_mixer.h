#pragma once
// The engine's mixer: each frame, every playing audio source adds its share of the frame's
// sound (the frame's real duration in output frames) into one stereo block; the block goes to
// the output when the next frame's block begins, or on Flush(). A master volume and a pause
// switch act on every source (the engine's audio listener). Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio_output.h"

namespace engine {

class AudioMixer {
  public:
    // Replaces the output (nullptr restores a null output at 48000 Hz); pending sound is
    // flushed to the old one first.
    static void SetOutput(std::unique_ptr<AudioOutput> output);
    static AudioOutput& Output();
    static int SampleRate();

    static float MasterVolume();
    static void SetMasterVolume(float volume);
    static bool Paused();
    static void SetPaused(bool paused);

    // The current frame's block: `frames` stereo frames to add into (sized on the first call in
    // a frame from the clock's unscaled delta time, with the fractions carried over).
    static float* Block(std::size_t& frames);
    // Sends the pending block to the output.
    static void Flush();
    // Back to a fresh null output, full volume, not paused (tests).
    static void Reset();
};

}  // namespace engine
