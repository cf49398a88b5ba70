/*
 * Measures each block instead of playing it, keeping running totals and levels.
 */
#include "engine/audio_null_output.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioNullOutput::Write(const float* stereo, std::size_t frames) {
    float peak = 0;
    double sum = 0;
    for (std::size_t i = 0; i < frames * 2; ++i) {
        peak = std::max(peak, std::fabs(stereo[i]));
        sum += static_cast<double>(stereo[i]) * stereo[i];
    }
    frames_ += frames;
    ++blocks_;
    lastPeak_ = peak;
    peak_ = std::max(peak_, peak);
    // Averaged over the samples of both channels; an empty block reads 0, avoiding a division by
    // zero.
    lastRms_ = frames ? static_cast<float>(std::sqrt(sum / static_cast<double>(frames * 2))) : 0.0f;
}

}  // namespace engine
