/*
 * Exercises a heap that hands out its smallest element first, ordered by the element's own
 * CompareTo or by its ordinary comparison. Contents are mostly checked by draining: popping until
 * the heap is empty must give a sorted sequence. After removals the array order is also checked
 * directly through the indexer, since a misplaced element need not show at once. Bounds, growth,
 * clearing and duplicates are covered with small fixed inputs, and a seeded random run compares
 * the heap with a plain vector.
 */
#include "core/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace shell {
namespace {

// Checks the heap order through the indexer: no element is smaller than its parent.
template <class T>
void ExpectHeapOrdered(const Heap<T>& heap) {
    // Starts at 1 because the root has no parent. Elements 3 and 4, for example, both have element
    // 1 as parent. Equal values pass, as only a strictly smaller child breaks the order.
    for (std::int32_t i = 1; i < heap.size(); ++i) {
        EXPECT_FALSE(heap[i] < heap[(i - 1) / 2]) << "element " << i << " is above its parent";
    }
}

// Empties the heap it is given, so any check of size or layout has to come first.
template <class T>
std::vector<T> Drain(Heap<T>& heap) {
    std::vector<T> out;
    while (!heap.IsEmpty()) out.push_back(heap.pop());
    return out;
}

// A type that orders itself by CompareTo, inverted so the largest comes first.
struct Score {
    int value = 0;
    // A negative result puts this element first: for 10 against 3 it is 3 - 10 = -7, so 10 is
    // popped before 3.
    int CompareTo(const Score& other) const { return other.value - value; }
    bool operator==(const Score& other) const { return value == other.value; }
};

TEST(HeapTest, PopsInAscendingOrderAndGrowsPastItsCapacity) {
    Heap<int> heap(2);
    const std::vector<int> values = {9, 4, 7, 1, 8, 2, 2, 6, 3, 5, 0};
    for (int v : values) heap.Push(v);
    EXPECT_EQ(heap.size(), static_cast<std::int32_t>(values.size()));
    EXPECT_GE(heap.Capacity(), heap.size());
    EXPECT_EQ(heap.peak(), 0);
    ExpectHeapOrdered(heap);
    auto sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Drain(heap), sorted);
    EXPECT_TRUE(heap.IsEmpty());
}

TEST(HeapTest, UsesTheElementsOwnCompareTo) {
    Heap<Score> heap;
    for (int v : {3, 10, 1, 7}) heap.Push(Score{v});
    std::vector<int> order;
    while (!heap.IsEmpty()) order.push_back(heap.pop().value);
    EXPECT_EQ(order, (std::vector<int>{10, 7, 3, 1}));
}

TEST(HeapTest, CapacityBelowOneStillGrows) {
    for (int capacity : {0, -3}) {
        Heap<int> heap(capacity);
        // A request of 0 or less is raised to one slot, and three pushes then force the array to
        // grow from there.
        EXPECT_EQ(heap.Capacity(), 1);
        for (int v : {5, 3, 8}) heap.Push(v);
        EXPECT_EQ(Drain(heap), (std::vector<int>{3, 5, 8})) << "capacity " << capacity;
    }
}

TEST(HeapTest, EmptyHeapRejectsPopPeakAndIndexer) {
    Heap<int> heap;
    EXPECT_THROW(heap.pop(), std::out_of_range);
    EXPECT_THROW(heap.peak(), std::out_of_range);
    EXPECT_THROW(heap[0], std::out_of_range);
    heap.Push(1);
    EXPECT_NO_THROW(heap[0]);
    EXPECT_THROW(heap[1], std::out_of_range);
    EXPECT_THROW(heap[-1], std::out_of_range);
}

TEST(HeapTest, ClearEmptiesAndResetsTheArrayToTheInitialCapacity) {
    Heap<int> heap(4);
    for (int v = 0; v < 20; ++v) heap.Push(v);
    EXPECT_GT(heap.Capacity(), 4);
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_EQ(heap.Capacity(), 4);
    heap.Push(42);
    EXPECT_EQ(heap.pop(), 42);
}

TEST(HeapTest, RemoveAtIgnoresPositionsOutsideTheCount) {
    // With three elements the valid positions are 0 to 2, so 3 is the first one past the end.
    for (int index : {-1, 3, 4, 100}) {
        Heap<int> heap;
        for (int v : {1, 2, 3}) heap.Push(v);
        heap.RemoveAt(index);
        EXPECT_EQ(heap.size(), 3) << "index " << index;
    }
}

TEST(HeapTest, RemoveTakesOutOneEqualItemAndIgnoresMissingOnes) {
    Heap<int> heap;
    for (int v : {4, 2, 4, 9}) heap.Push(v);
    heap.Remove(7);
    EXPECT_EQ(heap.size(), 4);
    // Two elements equal 4 and only one may go, so a 4 must still come out when draining.
    heap.Remove(4);
    EXPECT_EQ(Drain(heap), (std::vector<int>{2, 4, 9}));
}

TEST(HeapTest, RemoveAtLastPositionAndOnlyElement) {
    Heap<int> heap;
    heap.Push(5);
    heap.RemoveAt(0);
    EXPECT_TRUE(heap.IsEmpty());
    for (int v : {1, 2, 3}) heap.Push(v);
    heap.RemoveAt(heap.size() - 1);
    EXPECT_EQ(Drain(heap), (std::vector<int>{1, 2}));
}

// Removing from the middle can move a small last element under a larger parent; the heap must
// stay ordered so later pops still come out sorted.
TEST(HeapTest, RemoveAtFromTheMiddleKeepsTheHeapOrdered) {
    Heap<int> heap;
    for (int v : {1, 10, 2, 11, 12, 3}) heap.Push(v);
    ASSERT_EQ(heap[3], 11);  // layout [1, 10, 2, 11, 12, 3]
    // The last element, 3, fills the gap at position 3, where its parent at position 1 is 10. It
    // has to move up, giving [1, 3, 2, 10, 12]; moving down alone would leave 3 below 10.
    heap.RemoveAt(3);
    ExpectHeapOrdered(heap);
    EXPECT_EQ(Drain(heap), (std::vector<int>{1, 2, 3, 10, 12}));
}

TEST(HeapTest, RandomRemovalsMatchASortedModel) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 50; ++round) {
        Heap<int> heap(1);
        std::vector<int> model;
        for (int i = 0; i < 40; ++i) {
            // Forty values from 0 to 29 must contain duplicates, so removal among equal elements
            // is covered in each round.
            const int v = static_cast<int>(rng() % 30);
            heap.Push(v);
            model.push_back(v);
        }
        for (int i = 0; i < 15; ++i) {
            // The size falls from 40 to 26 over these draws, so the modulo never divides by zero.
            const auto index = static_cast<std::int32_t>(rng() % heap.size());
            const int victim = heap[index];
            heap.RemoveAt(index);
            // Erases one occurrence only, to match RemoveAt. The value was read before the
            // removal, because afterwards another element may stand at that index.
            model.erase(std::find(model.begin(), model.end(), victim));
            ExpectHeapOrdered(heap);
        }
        std::sort(model.begin(), model.end());
        ASSERT_EQ(Drain(heap), model) << "round " << round;
    }
}

TEST(HeapTest, OrdersStringsByTheirOwnComparison) {
    Heap<std::string> heap;
    for (const char* s : {"pear", "apple", "fig"}) heap.Push(s);
    EXPECT_EQ(Drain(heap), (std::vector<std::string>{"apple", "fig", "pear"}));
}

}  // namespace
}  // namespace shell
