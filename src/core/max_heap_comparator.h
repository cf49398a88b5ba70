#pragma once
// Turns ComparatorHeap<int32_t, ...> into a max-heap. It never answers 0: an equal value counts
// as greater, so a pushed value rises above an equal parent.

#include <cstdint>

namespace shell {

struct MaxHeapComparator {
    int Compare(std::int32_t x, std::int32_t y) const { return x < y ? 1 : -1; }
};

}  // namespace shell
