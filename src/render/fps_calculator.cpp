#include "render/fps_calculator.h"

#include <cmath>
#include <limits>

namespace shell {
namespace {

// A zero or negative frame time has no meaningful rate; clamping keeps the conversion to int
// defined (a zero time counts as the fastest possible frame, a negative one as the slowest).
std::int32_t RateOf(float deltaTime) {
    const double rate = std::floor(1.0 / static_cast<double>(deltaTime));
    if (!(rate < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return deltaTime >= 0 ? std::numeric_limits<std::int32_t>::max() : 0;
    if (rate < 0) return 0;
    return static_cast<std::int32_t>(rate);
}

}  // namespace

void FPSCalculator::Tick(float deltaTime) {
    const std::int32_t f = RateOf(deltaTime);
    if (f < _currentMediumFps) {
        _maxHeap.Push(f);
        if (_maxHeap.size() > _minHeap.size() + 1) {
            _minHeap.Push(_currentMediumFps);
            _currentMediumFps = _maxHeap.pop();
        }
    } else {
        _minHeap.Push(f);
        if (_minHeap.size() > _maxHeap.size() + 1) {
            _maxHeap.Push(_currentMediumFps);
            _currentMediumFps = _minHeap.pop();
        }
    }
    if (++_fpsMeasureInterval >= kWindowFrames) {
        MediumFps_ = _currentMediumFps;
        _minHeap.Clear();
        _maxHeap.Clear();
        _currentMediumFps = 0;
        _fpsMeasureInterval = 0;
    }
}

}  // namespace shell
