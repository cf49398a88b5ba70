#pragma once
// A sound: frames of interleaved float samples (one or two channels) at a frequency. Bundles
// carry clips as WAV files: PCM 8-bit (unsigned), 16-bit, 24-bit and 32-bit (signed), and 32-bit
// IEEE float (also in WAVE_FORMAT_EXTENSIBLE files), mono or stereo, 1 to 384000 Hz.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/asset.h"

namespace engine {

class AudioClip : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::AudioClip;

    static constexpr int kMaxFrequency = 384000;

    // A silent clip of `lengthSamples` frames.
    AudioClip(std::string name, int lengthSamples, int channels, int frequency);
    static std::unique_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                             int frequency) {
        return std::make_unique<AudioClip>(std::move(name), lengthSamples, channels, frequency);
    }

    // Decodes a WAV file; the error names `source` and the fault (an encoding the engine does
    // not play, a truncated chunk ...).
    static base::Result<std::unique_ptr<AudioClip>> DecodeWav(std::string name, base::ByteView wav,
                                                              const std::string& source);

    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    // Frames (samples per channel).
    int Samples() const { return samples_; }
    // Seconds.
    double Length() const {
        return frequency_ > 0 ? static_cast<double>(samples_) / frequency_ : 0;
    }
    // Interleaved samples, Samples() × Channels() of them, from -1 to 1.
    const std::vector<float>& Data() const { return data_; }
    // Copies samples from frame `offsetSamples` on into `out` (as many as fit); false when the
    // offset lies outside the clip.
    bool GetData(std::vector<float>& out, int offsetSamples) const;
    bool SetData(const std::vector<float>& in, int offsetSamples);

  private:
    int samples_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
};

}  // namespace engine
