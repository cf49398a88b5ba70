/*
 * Gathers a frame's sound in one shared stereo block and hands it to the output. Block() opens a
 * zeroed block on the first call for a runtime and frame, flushing the one still open, and later
 * calls in that frame return the same buffer. Flush() applies the master volume, clamps and
 * writes.
 */
#include "engine/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_null_output.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace engine {

namespace {

struct MixerState {
    std::unique_ptr<AudioOutput> output = std::make_unique<AudioNullOutput>();
    std::vector<float> block;
    std::size_t blockFrames = 0;
    bool blockOpen = false;
    const Runtime* blockRuntime = nullptr;
    std::int64_t blockFrame = -1;
    // Fraction of an output frame left over from the last block, at least 0 and below 1.
    double carry = 0;
    float master = 1;
    bool paused = false;
};

MixerState& M() {
    static MixerState state;
    return state;
}

}  // namespace

void AudioMixer::SetOutput(std::unique_ptr<AudioOutput> output) {
    Flush();
    M().output = output ? std::move(output) : std::make_unique<AudioNullOutput>();
    // The leftover was measured in frames of the old output's rate.
    M().carry = 0;
}

AudioOutput& AudioMixer::Output() {
    return *M().output;
}
int AudioMixer::SampleRate() {
    return M().output->SampleRate();
}
float AudioMixer::MasterVolume() {
    return M().master;
}
void AudioMixer::SetMasterVolume(float volume) {
    M().master = std::clamp(volume, 0.0f, 1.0f);
}
bool AudioMixer::Paused() {
    return M().paused;
}
void AudioMixer::SetPaused(bool paused) {
    M().paused = paused;
}

float* AudioMixer::Block(std::size_t& frames) {
    MixerState& m = M();
    const Runtime* rt = Runtime::Current();
    const std::int64_t frame = Time::FrameCount();
    if (!m.blockOpen || m.blockRuntime != rt || m.blockFrame != frame) {
        Flush();
        // At 48000 Hz a step of 0.0166 s gives 796.8: 796 frames now, 0.8 carried into the next
        // block.
        const double exact = Time::UnscaledDeltaTime() * SampleRate() + m.carry;
        const double whole = std::floor(std::max(0.0, exact));
        m.carry = std::max(0.0, exact) - whole;
        m.blockFrames = static_cast<std::size_t>(whole);
        m.block.assign(m.blockFrames * 2, 0.0f);
        m.blockOpen = true;
        m.blockRuntime = rt;
        m.blockFrame = frame;
    }
    frames = m.blockFrames;
    return m.block.data();
}

void AudioMixer::Flush() {
    MixerState& m = M();
    if (!m.blockOpen) return;
    m.blockOpen = false;
    if (m.master != 1)
        for (auto& s : m.block) s *= m.master;
    // Clamping follows the master volume, so a sum of 1.5 at volume 0.5 comes out as 0.75,
    // unclipped.
    for (auto& s : m.block) s = std::clamp(s, -1.0f, 1.0f);
    m.output->Write(m.block.data(), m.blockFrames);
}

void AudioMixer::Reset() {
    MixerState& m = M();
    // Drops an open block without writing it.
    m.blockOpen = false;
    m.output = std::make_unique<AudioNullOutput>();
    m.block.clear();
    m.carry = 0;
    m.master = 1;
    m.paused = false;
}

}  // namespace engine
