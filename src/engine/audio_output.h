#pragma once
// Where the mixed sound goes: blocks of interleaved stereo float frames at the output's rate.
// The engine runs with a null output (AudioNullOutput); a device backend would implement this
// interface.

#include <cstddef>

namespace engine {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual int SampleRate() const = 0;
    // `frames` stereo frames (2 × frames floats), already mixed and scaled.
    virtual void Write(const float* stereo, std::size_t frames) = 0;
};

}  // namespace engine
