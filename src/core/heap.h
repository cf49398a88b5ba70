#pragma once
// Binary min-heap over elements that compare themselves: a `CompareTo(other)` member returning
// a signed int when T has one, otherwise T's three-way comparison. The root is the smallest.
// It is the comparator heap with the elements' own order.
//
// Empty heap: pop() and peak() throw std::out_of_range; callers are expected to check size().
// Capacity: a capacity below 1 is raised to 1 so that doubling can always grow the array.
// Clear() starts again from an array of the first capacity.

#include <compare>
#include <concepts>
#include <cstdint>

#include "core/comparator_heap.h"

namespace shell {

template <class T>
concept SelfComparing = requires(const T& a, const T& b) {
    { a.CompareTo(b) } -> std::convertible_to<int>;
};

// The order elements give themselves.
template <class T>
struct SelfComparer {
    int Compare(const T& a, const T& b) const {
        if constexpr (SelfComparing<T>) {
            return static_cast<int>(a.CompareTo(b));
        } else {
            const auto order = a <=> b;
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
    }
};

template <class T>
requires SelfComparing<T> || std::three_way_comparable<T>
class Heap : public ComparatorHeap<T, SelfComparer<T>> {
    using Base = ComparatorHeap<T, SelfComparer<T>>;

  public:
    explicit Heap(int capacity = 16)
        : Base(SelfComparer<T>{}, capacity < 1 ? 1 : capacity),
          capacity_(capacity < 1 ? 1 : capacity) {}

    void Clear() { Base::Reallocate(capacity_); }

  private:
    std::int32_t capacity_;
};

}  // namespace shell
