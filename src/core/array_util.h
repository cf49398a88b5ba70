/*
 * Offers each array operation as a pair of overloads: the one for std::vector does the work, and
 * the one for Array settles the absent case before forwarding to it. Growing overloads go through
 * Present, which creates the vector, while the others test the optional first. Searches compare
 * with the element's ==, and removal by value is built from IndexOf and RemoveAt.
 */
#pragma once
// Array operations that grow and shrink an array variable in place.
//
// An array variable that may be absent is a std::optional<std::vector<T>>: std::nullopt is the
// absent array. Every operation also takes a plain std::vector<T>, which is always present.
// An absent array counts as empty wherever items are added to it (Add, AddRanage, Insert turn
// it into a present array); readers answer -1, false or none for it; RemoveAt, Remove and Clear
// leave it absent.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace shell {

class ArrayUtil {
  public:
    // Items are passed as std::type_identity_t<T> so that T is deduced from the array alone.
    // Adding the literal 5 to a vector of std::int64_t therefore converts the literal instead of
    // failing on two different deductions.
    template <class T>
    using Array = std::optional<std::vector<T>>;

    // Growing.

    template <class T>
    static void Add(std::vector<T>& array, std::type_identity_t<T> item) {
        array.push_back(std::move(item));
    }
    template <class T>
    static void Add(Array<T>& array, std::type_identity_t<T> item) {
        Add(Present(array), std::move(item));
    }

    // The name keeps the scripts' historical spelling.
    template <class T>
    static void AddRanage(std::vector<T>& array, const std::vector<T>& items) {
        // The two arguments must be different vectors, because insert may not read its range from
        // the vector it is growing.
        array.insert(array.end(), items.begin(), items.end());
    }
    template <class T>
    static void AddRanage(std::vector<T>& array, const Array<T>& items) {
        if (items) AddRanage(array, *items);
    }
    template <class T>
    static void AddRanage(Array<T>& array, const std::vector<T>& items) {
        // An empty source leaves an absent array absent; at least one item is needed to create it.
        if (!items.empty()) AddRanage(Present(array), items);
    }
    template <class T>
    static void AddRanage(Array<T>& array, const Array<T>& items) {
        if (items) AddRanage(array, *items);
    }

    template <class T>
    static void Insert(std::vector<T>& array, std::int64_t index, std::type_identity_t<T> item) {
        // Out-of-range positions are pulled to the nearest end instead of being refused: with
        // three elements, -2 inserts at 0 and 9 inserts at 3, which appends.
        const auto at = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(array.size()));
        array.insert(array.begin() + at, std::move(item));
    }
    template <class T>
    static void Insert(Array<T>& array, std::int64_t index, std::type_identity_t<T> item) {
        // An absent array has size 0 once created, so whatever the index, the item lands at
        // position 0.
        Insert(Present(array), index, std::move(item));
    }

    // Shrinking.

    template <class T>
    static bool RemoveAt(std::vector<T>& array, std::int64_t index) {
        // Unlike Insert, this refuses a bad index and changes nothing. With three elements only 0
        // to 2 pass, and Remove relies on -1 being turned down here.
        if (index < 0 || index >= static_cast<std::int64_t>(array.size())) return false;
        array.erase(array.begin() + index);
        return true;
    }
    template <class T>
    static bool RemoveAt(Array<T>& array, std::int64_t index) {
        return array && RemoveAt(*array, index);
    }

    template <class T>
    static bool Remove(std::vector<T>& array, const std::type_identity_t<T>& item) {
        // Only the first equal element goes. A missing item gives -1, which RemoveAt answers with
        // false. The item is not read after the search, so it may refer to an element of this same
        // array.
        return RemoveAt(array, IndexOf(array, item));
    }
    template <class T>
    static bool Remove(Array<T>& array, const std::type_identity_t<T>& item) {
        return array && Remove(*array, item);
    }

    template <class T>
    static void Clear(std::vector<T>& array) {
        array.clear();
    }
    template <class T>
    static void Clear(Array<T>& array) {
        // A present array stays present and empty, which ArrayEquals still tells apart from an
        // absent one.
        if (array) array->clear();
    }

    // Reading.

    template <class T>
    static std::int32_t IndexOf(const std::vector<T>& array, const std::type_identity_t<T>& item) {
        const auto it = std::find(array.begin(), array.end(), item);
        return it == array.end() ? -1 : static_cast<std::int32_t>(it - array.begin());
    }
    template <class T>
    static std::int32_t IndexOf(const Array<T>& array, const std::type_identity_t<T>& item) {
        return array ? IndexOf(*array, item) : -1;
    }

    template <class T>
    static std::int32_t LastIndexOf(const std::vector<T>& array,
                                    const std::type_identity_t<T>& item) {
        // The counter stays one above the tested position because an unsigned index cannot drop
        // below zero to end the loop. Searching {5, 7, 5} for 5 tests position 2 first and answers
        // 2, where IndexOf answers 0.
        for (std::size_t i = array.size(); i > 0; --i) {
            if (array[i - 1] == item) return static_cast<std::int32_t>(i - 1);
        }
        return -1;
    }
    template <class T>
    static std::int32_t LastIndexOf(const Array<T>& array, const std::type_identity_t<T>& item) {
        return array ? LastIndexOf(*array, item) : -1;
    }

    template <class T>
    static bool Contains(const std::vector<T>& array, const std::type_identity_t<T>& item) {
        return IndexOf(array, item) != -1;
    }
    template <class T>
    static bool Contains(const Array<T>& array, const std::type_identity_t<T>& item) {
        // No presence test is needed, since IndexOf already answers -1 for an absent array.
        return IndexOf(array, item) != -1;
    }

    template <class T, class Pred>
    static std::optional<T> Find(const std::vector<T>& array, Pred match) {
        const auto it = std::find_if(array.begin(), array.end(), match);
        if (it == array.end()) return std::nullopt;
        // The caller gets a copy, so changing the result leaves the array as it was.
        return *it;
    }
    template <class T, class Pred>
    static std::optional<T> Find(const Array<T>& array, Pred match) {
        // The answer is the same for an absent array and for no match; callers that must tell them
        // apart have to test the array themselves.
        return array ? Find(*array, std::move(match)) : std::nullopt;
    }

    template <class T, class Pred>
    static std::int32_t FindIndex(const std::vector<T>& array, Pred match) {
        const auto it = std::find_if(array.begin(), array.end(), match);
        return it == array.end() ? -1 : static_cast<std::int32_t>(it - array.begin());
    }
    template <class T, class Pred>
    static std::int32_t FindIndex(const Array<T>& array, Pred match) {
        return array ? FindIndex(*array, std::move(match)) : -1;
    }

    template <class T, class Pred>
    static std::vector<T> FindAll(const std::vector<T>& array, Pred match) {
        std::vector<T> found;
        // Matches are copied in array order, and no match gives an empty vector.
        std::copy_if(array.begin(), array.end(), std::back_inserter(found), match);
        return found;
    }
    template <class T, class Pred>
    static std::vector<T> FindAll(const Array<T>& array, Pred match) {
        return array ? FindAll(*array, std::move(match)) : std::vector<T>{};
    }

    template <class T>
    static bool ArrayEquals(const std::vector<T>& lhs, const std::vector<T>& rhs) {
        return lhs == rhs;
    }
    template <class T>
    static bool ArrayEquals(const Array<T>& lhs, const Array<T>& rhs) {
        // Two absent arrays are equal, but an absent and an empty one are not. Past this line both
        // are present, so dereferencing them is valid.
        if (!lhs || !rhs) return !lhs && !rhs;
        return *lhs == *rhs;
    }

  private:
    template <class T>
    static std::vector<T>& Present(Array<T>& array) {
        // Only an absent array is filled in; existing elements are kept. The reference points into
        // the caller's optional and lasts until that is reset or destroyed.
        if (!array) array.emplace();
        return *array;
    }
};

}  // namespace shell
