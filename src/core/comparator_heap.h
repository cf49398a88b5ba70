#pragma once
// Binary heap ordered by a comparator object: `comparator.Compare(a, b)` negative means `a`
// belongs above `b`. With MinHeapComparator the smallest value is on top, with
// MaxHeapComparator the largest.
//
// Empty heap: pop() and peak() throw std::out_of_range; callers are expected to check size().
// Clear() keeps the array, so a heap refilled to the same size allocates nothing.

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

    explicit ComparatorHeap(C comparator = C{})
        : Data(DEFAULT_CAPACITY), comparator(std::move(comparator)) {}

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
        const std::int32_t last = HeapSize - 1;
        T item = std::move(Data[last]);
        std::int32_t node = 0;
        while (true) {
            std::int32_t child = 2 * node + 1;
            if (child >= last) break;
            if (child + 1 < last && comparator.Compare(Data[child + 1], Data[child]) < 0) ++child;
            if (comparator.Compare(item, Data[child]) < 0) break;
            Data[node] = std::move(Data[child]);
            node = child;
        }
        Data[node] = std::move(item);
        --HeapSize;
        return result;
    }

    const T& peak() const {
        RequireElements();
        return Data[0];
    }

    std::int32_t size() const { return HeapSize; }
    bool IsEmpty() const { return HeapSize == 0; }
    void Clear() { HeapSize = 0; }

    // Positions at or beyond the count hold no element, so they are rejected like any other
    // out-of-range position.
    const T& operator[](std::int32_t index) const {
        if (index < 0 || index >= HeapSize) throw std::out_of_range("heap index out of range");
        return Data[index];
    }

    std::int32_t Capacity() const { return static_cast<std::int32_t>(Data.size()); }

  private:
    void RequireElements() const {
        if (HeapSize == 0) throw std::out_of_range("heap is empty");
    }

    void Grow() {
        std::vector<T> bigger(Data.size() * 2);
        for (std::size_t i = 0; i < Data.size(); ++i) bigger[i] = std::move(Data[i]);
        Data = std::move(bigger);
    }

    std::int32_t HeapSize = 0;
    std::vector<T> Data;
    C comparator;
};

}  // namespace shell
