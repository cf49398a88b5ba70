#pragma once
// Binary heap ordered by a comparator object: `comparator.Compare(a, b)` negative means `a`
// belongs above `b`. With MinHeapComparator the smallest value is on top, with
// MaxHeapComparator the largest.
//
// Empty heap: pop() and peak() throw std::out_of_range; callers are expected to check size().
// Clear() keeps the array, so a heap refilled to the same size allocates nothing.
// RemoveAt also sifts upward when the moved element is smaller than its new parent.

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace shell {

template <class C, class T>
concept HeapComparator = requires(const C& c, const T& a, const T& b) {
    { c.Compare(a, b) } -> std::convertible_to<int>;
};

template <class T, class C>
requires HeapComparator<C, T>
class ComparatorHeap {
  public:
    static constexpr std::int32_t DEFAULT_CAPACITY = 16;

    explicit ComparatorHeap(C comparator = C{}, std::int32_t capacity = DEFAULT_CAPACITY)
        : Data(capacity < 1 ? 1 : capacity), comparator(std::move(comparator)) {}

    void Push(T value) {
        if (HeapSize == static_cast<std::int32_t>(Data.size())) Grow();
        std::int32_t position = HeapSize;
        while (position > 0) {
            const std::int32_t parent = (position - 1) >> 1;
            if (comparator.Compare(value, Data[parent]) >= 0) break;
            Data[position] = std::move(Data[parent]);
            position = parent;
        }
        Data[position] = std::move(value);
        ++HeapSize;
    }

    T pop() {
        RequireElements();
        T result = std::move(Data[0]);
        RemoveAtUnchecked(0);
        return result;
    }

    const T& peak() const {
        RequireElements();
        return Data[0];
    }

    std::int32_t size() const { return HeapSize; }
    bool IsEmpty() const { return HeapSize == 0; }
    void Clear() { HeapSize = 0; }

    // Removes the first array position holding an item equal to `item`; nothing when none does.
    void Remove(const T& item) {
        for (std::int32_t i = 0; i < HeapSize; ++i) {
            if (Data[i] == item) {
                RemoveAt(i);
                return;
            }
        }
    }

    void RemoveAt(std::int32_t index) {
        if (index < 0 || index >= HeapSize) return;
        RemoveAtUnchecked(index);
    }

    // Positions at or beyond the count hold no element, so they are rejected like any other
    // out-of-range position.
    const T& operator[](std::int32_t index) const {
        if (index < 0 || index >= HeapSize) throw std::out_of_range("heap index out of range");
        return Data[index];
    }

    std::int32_t Capacity() const { return static_cast<std::int32_t>(Data.size()); }

  protected:
    // Empties the heap into a fresh array of `capacity` slots.
    void Reallocate(std::int32_t capacity) {
        HeapSize = 0;
        Data = std::vector<T>(capacity);
    }

  private:
    void RequireElements() const {
        if (HeapSize == 0) throw std::out_of_range("heap is empty");
    }

    void Grow() {
        std::vector<T> bigger(Data.size() * 2);
        for (std::size_t i = 0; i < Data.size(); ++i) bigger[i] = std::move(Data[i]);
        Data = std::move(bigger);
    }

    // Moves the last element into `index` and sifts it down, or up when it is smaller than its
    // new parent, so removing from the middle keeps the heap ordered.
    void RemoveAtUnchecked(std::int32_t index) {
        const std::int32_t last = HeapSize - 1;
        T item = std::move(Data[last]);
        std::int32_t node = index;
        // Children are bounded by the count before removal; the last slot may be reached and is
        // compared with the moved item, which is harmless since that slot is dropped anyway.
        while (true) {
            std::int32_t child = 2 * node + 1;
            if (child >= HeapSize) break;
            if (child + 1 < HeapSize && comparator.Compare(ChildValue(child + 1, last, item),
                                                           ChildValue(child, last, item)) < 0) {
                ++child;
            }
            if (comparator.Compare(item, ChildValue(child, last, item)) < 0) break;
            if (child == last) break;  // the item itself: it stays at node
            Data[node] = std::move(Data[child]);
            node = child;
        }
        if (node == index) {
            while (node > 0) {
                const std::int32_t parent = (node - 1) >> 1;
                if (comparator.Compare(item, Data[parent]) >= 0) break;
                Data[node] = std::move(Data[parent]);
                node = parent;
            }
        }
        Data[node] = std::move(item);
        --HeapSize;
    }

    // The last slot's element has been moved out into `item`; read it from there.
    const T& ChildValue(std::int32_t child, std::int32_t last, const T& item) const {
        return child == last ? item : Data[child];
    }

    std::int32_t HeapSize = 0;
    std::vector<T> Data;
    C comparator;
};

}  // namespace shell
