#pragma once
// The typical frame rate: the median of the per-frame rates over consecutive windows of 200
// frames, kept as a running median between two heaps and published when a window completes.
// Main thread only; the game manager ticks it once per frame.

#include <cstdint>

#include "base/handle.h"
#include "core/comparator_heap.h"
#include "core/max_heap_comparator.h"
#include "core/min_heap_comparator.h"
#include "core/singleton.h"

namespace shell {

// Tracked, so the scripts can hold the instance like any host object.
class FPSCalculator : public Singleton<FPSCalculator>, public base::HandleTarget {
  public:
    static constexpr int kWindowFrames = 200;

    FPSCalculator() = default;

    // Feeds one frame of `deltaTime` seconds.
    void Tick(float deltaTime);
    // The median of the last complete window; 0 until one has completed.
    int MediumFps() const { return MediumFps_; }

  private:
    int _fpsMeasureInterval = 0;
    ComparatorHeap<std::int32_t, MinHeapComparator> _minHeap;  // upper half, smallest on top
    ComparatorHeap<std::int32_t, MaxHeapComparator> _maxHeap;  // lower half, largest on top
    int _currentMediumFps = 0;
    int MediumFps_ = 0;
};

}  // namespace shell
