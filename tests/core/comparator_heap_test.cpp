/*
 * Checks a heap whose order comes from a comparator type: an item for which Compare answers
 * negative against another comes out before it. The min and max comparators don't answer 0 even
 * for equal items, and duplicates are kept as separate entries. The larger tests pop until the
 * heap is empty, or mix pushes with pops, and compare the results with a plain vector used as a
 * model.
 */
#include "core/comparator_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/max_heap_comparator.h"
#include "core/min_heap_comparator.h"

namespace shell {
namespace {

// Empties the heap it is given, so a caller must read the size or the top before this.
template <class C>
std::vector<int> Drain(ComparatorHeap<int, C>& heap) {
    std::vector<int> out;
    while (!heap.IsEmpty()) out.push_back(heap.pop());
    return out;
}

TEST(ComparatorTest, NeverAnswerZero) {
    struct Case {
        int x, y, min, max;
    };
    // Equal numbers get the same answer as a larger first number: 1 from the min comparator and -1
    // from the max one. The INT32_MIN row rules out comparing by plain subtraction, which would
    // overflow.
    const Case cases[] = {
        {1, 2, -1, 1}, {2, 1, 1, -1}, {3, 3, 1, -1}, {INT32_MIN, INT32_MAX, -1, 1}, {0, 0, 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MinHeapComparator{}.Compare(c.x, c.y), c.min) << c.x << " vs " << c.y;
        EXPECT_EQ(MaxHeapComparator{}.Compare(c.x, c.y), c.max) << c.x << " vs " << c.y;
    }
}

TEST(ComparatorHeapTest, MinAndMaxHeapsOrderDuplicates) {
    ComparatorHeap<int, MinHeapComparator> minHeap;
    ComparatorHeap<int, MaxHeapComparator> maxHeap;
    for (int v : {5, 3, 8, 3}) {
        minHeap.Push(v);
        maxHeap.Push(v);
    }
    EXPECT_EQ(minHeap.peak(), 3);
    EXPECT_EQ(maxHeap.peak(), 8);
    EXPECT_EQ(Drain(minHeap), (std::vector<int>{3, 3, 5, 8}));
    EXPECT_EQ(Drain(maxHeap), (std::vector<int>{8, 5, 3, 3}));
}

TEST(ComparatorHeapTest, SeventeenValuesGrowPastTheDefaultCapacity) {
    ComparatorHeap<int, MinHeapComparator> minHeap;
    ComparatorHeap<int, MaxHeapComparator> maxHeap;
    ASSERT_EQ(minHeap.Capacity(), (ComparatorHeap<int, MinHeapComparator>::DEFAULT_CAPACITY));
    std::vector<int> values;
    // 7 and 17 share no factor, so this gives each number from 0 to 16 once in mixed order: 0, 7,
    // 14, 4 and so on.
    for (int i = 0; i < 17; ++i) values.push_back((i * 7) % 17);
    for (int v : values) {
        minHeap.Push(v);
        maxHeap.Push(v);
    }
    EXPECT_EQ(minHeap.size(), 17);
    EXPECT_EQ(maxHeap.size(), 17);
    auto ascending = values;
    std::sort(ascending.begin(), ascending.end());
    auto descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(Drain(minHeap), ascending);
    EXPECT_EQ(Drain(maxHeap), descending);
    EXPECT_EQ(minHeap.size(), 0);
    EXPECT_EQ(maxHeap.size(), 0);
}

TEST(ComparatorHeapTest, ClearKeepsTheGrownArray) {
    ComparatorHeap<int, MaxHeapComparator> heap;
    for (int i = 0; i < 40; ++i) heap.Push(i);
    const auto grown = heap.Capacity();
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_EQ(heap.Capacity(), grown);
    // Emptiness goes by the item count, not by the array, which still has its grown size.
    EXPECT_THROW(heap.peak(), std::out_of_range);
    heap.Push(-4);
    heap.Push(6);
    EXPECT_EQ(Drain(heap), (std::vector<int>{6, -4}));
}

TEST(ComparatorHeapTest, EmptyHeapRejectsPopPeakAndIndexer) {
    ComparatorHeap<int, MinHeapComparator> heap;
    EXPECT_THROW(heap.pop(), std::out_of_range);
    EXPECT_THROW(heap.peak(), std::out_of_range);
    EXPECT_THROW(heap[0], std::out_of_range);
}

TEST(ComparatorHeapTest, RandomSequencesPopSorted) {
    std::mt19937 rng(99);
    for (int round = 0; round < 100; ++round) {
        ComparatorHeap<int, MinHeapComparator> heap;
        std::vector<int> model;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            // Just ten different values, -5 to 4, so a round of up to 59 pushes brings many
            // duplicates.
            const int v = static_cast<int>(rng() % 10) - 5;
            heap.Push(v);
            model.push_back(v);
            // The parent of slot k is (k - 1) / 2, so slot 4 is checked against slot 1. Running
            // this after each push catches a broken order at once, before popping could rearrange
            // it.
            for (std::int32_t k = 1; k < heap.size(); ++k) {
                ASSERT_GE(heap[k], heap[(k - 1) / 2]);
            }
        }
        std::sort(model.begin(), model.end());
        ASSERT_EQ(Drain(heap), model) << "round " << round;
    }
}

// Interleaved pushes and pops, as a running median does with two heaps.
TEST(ComparatorHeapTest, InterleavedPushAndPopTrackAModel) {
    std::mt19937 rng(7);
    ComparatorHeap<int, MaxHeapComparator> heap;
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step) {
        // An empty model forces a push, so pop is never called on an empty heap; otherwise about
        // two steps in three push and the heap tends to grow.
        if (model.empty() || rng() % 3 != 0) {
            const int v = static_cast<int>(rng() % 100);
            heap.Push(v);
            model.push_back(v);
        } else {
            const auto top = std::max_element(model.begin(), model.end());
            ASSERT_EQ(heap.pop(), *top);
            model.erase(top);
        }
        ASSERT_EQ(heap.size(), static_cast<std::int32_t>(model.size()));
    }
}

// Shorter strings come out first. Equal lengths answer 1, in line with the min comparator.
struct ByLength {
    int Compare(const std::string& a, const std::string& b) const {
        return a.size() < b.size() ? -1 : 1;
    }
};

TEST(ComparatorHeapTest, AcceptsAnyComparatorType) {
    ComparatorHeap<std::string, ByLength> heap;
    for (const char* s : {"three", "a", "to", "four"}) heap.Push(s);
    std::vector<std::string> out;
    while (!heap.IsEmpty()) out.push_back(heap.pop());
    EXPECT_EQ(out, (std::vector<std::string>{"a", "to", "four", "three"}));
}

}  // namespace
}  // namespace shell
