#pragma once
// The default audio output: plays nothing, but keeps what tests and the headless build need to
// observe the mix (frames written, levels of the last block and of everything so far).

#include <cstdint>

#include "engine/audio_output.h"

namespace engine {

class AudioNullOutput : public AudioOutput {
  public:
    explicit AudioNullOutput(int sampleRate = 48000) : rate_(sampleRate) {}

    int SampleRate() const override { return rate_; }
    void Write(const float* stereo, std::size_t frames) override;

    std::uint64_t FramesWritten() const { return frames_; }
    std::uint64_t Blocks() const { return blocks_; }
    // Largest absolute sample of the last block / since the last ResetLevels.
    float LastPeak() const { return lastPeak_; }
    float Peak() const { return peak_; }
    // Root mean square of the last block.
    float LastRms() const { return lastRms_; }
    void ResetLevels() { peak_ = lastPeak_ = lastRms_ = 0; }

  private:
    int rate_;
    std::uint64_t frames_ = 0;
    std::uint64_t blocks_ = 0;
    float lastPeak_ = 0;
    float peak_ = 0;
    float lastRms_ = 0;
};

}  // namespace engine
