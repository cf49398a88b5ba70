#pragma once
// Binary min-heap over elements that compare themselves: a `CompareTo(other)` member returning
// a signed int when T has one, otherwise T's three-way comparison. The root is the smallest.
//
// Empty heap: pop() and peak() throw std::out_of_range; callers are expected to check size().
// Capacity: a capacity below 1 is raised to 1 so that doubling can always grow the array.
// RemoveAt also sifts upward when the moved element is smaller than its new parent, so removing
// from the middle keeps the heap ordered.

#include <compare>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace shell {

template <class T>
concept SelfComparing = requires(const T& a, const T& b) {
    { a.CompareTo(b) } -> std::convertible_to<int>;
};

template <class T>
requires SelfComparing<T> || std::three_way_comparable<T>
class Heap {
  public:
    explicit Heap(int capacity = 16)
        : capacity(capacity < 1 ? 1 : capacity), Data(this->capacity) {}

    void Push(T value) {
        if (HeapSize == static_cast<std::int32_t>(Data.size())) Grow();
        std::int32_t position = HeapSize;
        while (position > 0) {
            const std::int32_t parent = (position - 1) >> 1;
            if (Compare(value, Data[parent]) >= 0) break;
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

    void Clear() {
        HeapSize = 0;
        Data = std::vector<T>(capacity);
    }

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

  private:
    static int Compare(const T& a, const T& b) {
        if constexpr (SelfComparing<T>) {
            return static_cast<int>(a.CompareTo(b));
        } else {
            const auto order = a <=> b;
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
    }

    void RequireElements() const {
        if (HeapSize == 0) throw std::out_of_range("heap is empty");
    }

    void Grow() {
        std::vector<T> bigger(Data.size() * 2);
        for (std::size_t i = 0; i < Data.size(); ++i) bigger[i] = std::move(Data[i]);
        Data = std::move(bigger);
    }

    void RemoveAtUnchecked(std::int32_t index) {
        const std::int32_t last = HeapSize - 1;
        T item = std::move(Data[last]);
        std::int32_t node = index;
        // Children are bounded by the count before removal; the last slot may be reached and is
        // compared with the moved item, which is harmless since that slot is dropped anyway.
        while (true) {
            std::int32_t child = 2 * node + 1;
            if (child >= HeapSize) break;
            if (child + 1 < HeapSize &&
                Compare(ChildValue(child + 1, last, item), ChildValue(child, last, item)) < 0) {
                ++child;
            }
            if (Compare(item, ChildValue(child, last, item)) < 0) break;
            if (child == last) break;  // the item itself: it stays at node
            Data[node] = std::move(Data[child]);
            node = child;
        }
        if (node == index) {
            while (node > 0) {
                const std::int32_t parent = (node - 1) >> 1;
                if (Compare(item, Data[parent]) >= 0) break;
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
    std::int32_t capacity;
    std::vector<T> Data;
};

}  // namespace shell
