/*
 * Checks the array helpers on a plain vector and on an optional one, where nullopt stands for an
 * absent array. Adding or inserting an item turns an absent array into a present one, while
 * removing and clearing leave it absent and the searches answer as if nothing was found. Present
 * but empty is a different state from absent, so several checks look at has_value or compare whole
 * optionals.
 */
#include "core/array_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

using Ints = std::vector<int>;
using MaybeInts = std::optional<Ints>;

TEST(ArrayUtilTest, AddAppendsAndTurnsAnAbsentArrayIntoOne) {
    Ints a{1, 2};
    ArrayUtil::Add(a, 3);
    EXPECT_EQ(a, (Ints{1, 2, 3}));
    MaybeInts absent;
    ArrayUtil::Add(absent, 9);
    ASSERT_TRUE(absent.has_value());
    EXPECT_EQ(*absent, Ints{9});
}

TEST(ArrayUtilTest, AddRanageAppendsAllAndIgnoresAbsentOrEmptyItems) {
    Ints a{1};
    ArrayUtil::AddRanage(a, Ints{2, 3});
    EXPECT_EQ(a, (Ints{1, 2, 3}));
    ArrayUtil::AddRanage(a, MaybeInts{});
    ArrayUtil::AddRanage(a, Ints{});
    EXPECT_EQ(a, (Ints{1, 2, 3}));

    // Appending nothing doesn't create the array; it takes at least one item to make an absent one
    // present.
    MaybeInts absent;
    ArrayUtil::AddRanage(absent, Ints{});
    EXPECT_FALSE(absent.has_value());
    ArrayUtil::AddRanage(absent, MaybeInts{Ints{4, 5}});
    EXPECT_EQ(absent, (MaybeInts{Ints{4, 5}}));
}

TEST(ArrayUtilTest, InsertClampsTheIndex) {
    struct Case {
        std::int64_t index;
        Ints expected;
    };
    // A negative index goes to the front and one past the end to the back: with three items, -5
    // acts as 0 and 99 as 3, which appends.
    const Case cases[] = {
        {-5, {0, 1, 2, 3}}, {0, {0, 1, 2, 3}},  {1, {1, 0, 2, 3}},
        {3, {1, 2, 3, 0}},  {99, {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        Ints a{1, 2, 3};
        ArrayUtil::Insert(a, c.index, 0);
        EXPECT_EQ(a, c.expected) << "index " << c.index;
    }
    MaybeInts absent;
    // An absent array counts as empty, so 7 is clamped to 0 and the result is {4}.
    ArrayUtil::Insert(absent, 7, 4);
    EXPECT_EQ(absent, (MaybeInts{Ints{4}}));
}

TEST(ArrayUtilTest, RemoveAtOnlyInsideTheArray) {
    struct Case {
        std::int64_t index;
        bool removed;
        Ints expected;
    };
    // No clamping here: 3 equals the size and is already outside, so the call returns false and
    // leaves the array as it was.
    const Case cases[] = {
        {0, true, {2, 3}},
        {2, true, {1, 2}},
        {3, false, {1, 2, 3}},
        {-1, false, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        Ints a{1, 2, 3};
        EXPECT_EQ(ArrayUtil::RemoveAt(a, c.index), c.removed) << "index " << c.index;
        EXPECT_EQ(a, c.expected) << "index " << c.index;
    }
    MaybeInts absent;
    EXPECT_FALSE(ArrayUtil::RemoveAt(absent, 0));
    EXPECT_FALSE(absent.has_value());
}

TEST(ArrayUtilTest, RemoveTakesTheFirstEqualItem) {
    Ints a{5, 6, 5};
    EXPECT_TRUE(ArrayUtil::Remove(a, 5));
    EXPECT_EQ(a, (Ints{6, 5}));
    EXPECT_FALSE(ArrayUtil::Remove(a, 7));
    EXPECT_EQ(a, (Ints{6, 5}));
    MaybeInts absent;
    EXPECT_FALSE(ArrayUtil::Remove(absent, 5));
}

TEST(ArrayUtilTest, ClearEmptiesAPresentArrayAndLeavesAnAbsentOne) {
    Ints a{1, 2};
    ArrayUtil::Clear(a);
    EXPECT_TRUE(a.empty());
    MaybeInts present = Ints{3};
    ArrayUtil::Clear(present);
    // A cleared array is empty but still present, which differs from nullopt.
    EXPECT_EQ(present, MaybeInts{Ints{}});
    MaybeInts absent;
    ArrayUtil::Clear(absent);
    EXPECT_FALSE(absent.has_value());
}

TEST(ArrayUtilTest, SearchesByValueEquality) {
    const std::vector<std::string> a{"x", "y", "x"};
    EXPECT_EQ(ArrayUtil::IndexOf(a, std::string("x")), 0);
    EXPECT_EQ(ArrayUtil::LastIndexOf(a, std::string("x")), 2);
    EXPECT_EQ(ArrayUtil::IndexOf(a, std::string("z")), -1);
    EXPECT_EQ(ArrayUtil::LastIndexOf(a, std::string("z")), -1);
    EXPECT_TRUE(ArrayUtil::Contains(a, std::string("y")));
    EXPECT_FALSE(ArrayUtil::Contains(a, std::string("z")));

    const std::optional<std::vector<std::string>> absent;
    EXPECT_EQ(ArrayUtil::IndexOf(absent, std::string("x")), -1);
    EXPECT_EQ(ArrayUtil::LastIndexOf(absent, std::string("x")), -1);
    EXPECT_FALSE(ArrayUtil::Contains(absent, std::string("x")));
}

TEST(ArrayUtilTest, FindFamilyUsesThePredicateInOrder) {
    const Ints a{1, 4, 6, 7, 8};
    const auto even = [](int v) { return v % 2 == 0; };
    const auto negative = [](int v) { return v < 0; };
    EXPECT_EQ(ArrayUtil::Find(a, even), 4);
    // No match gives nullopt, not a default such as 0, which could be a real item.
    EXPECT_EQ(ArrayUtil::Find(a, negative), std::nullopt);
    EXPECT_EQ(ArrayUtil::FindIndex(a, even), 1);
    EXPECT_EQ(ArrayUtil::FindIndex(a, negative), -1);
    EXPECT_EQ(ArrayUtil::FindAll(a, even), (Ints{4, 6, 8}));
    EXPECT_TRUE(ArrayUtil::FindAll(a, negative).empty());

    const MaybeInts absent;
    EXPECT_EQ(ArrayUtil::Find(absent, even), std::nullopt);
    EXPECT_EQ(ArrayUtil::FindIndex(absent, even), -1);
    // The result is an empty vector even for an absent array, so callers needn't test for absence.
    EXPECT_TRUE(ArrayUtil::FindAll(absent, even).empty());
}

TEST(ArrayUtilTest, ArrayEquals) {
    struct Case {
        MaybeInts lhs, rhs;
        bool expected;
    };
    // Two absent arrays are equal, but an empty and an absent one are not. Order counts, and so
    // does length: {1, 2} doesn't equal {1, 2, 3} although its items match as far as they go.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true}, {Ints{}, Ints{}, true},
        {Ints{}, std::nullopt, false},      {std::nullopt, Ints{1}, false},
        {Ints{1, 2}, Ints{1, 2}, true},     {Ints{1, 2}, Ints{2, 1}, false},
        {Ints{1, 2}, Ints{1, 2, 3}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ArrayUtil::ArrayEquals(cases[i].lhs, cases[i].rhs), cases[i].expected)
            << "case " << i;
    }
}

}  // namespace
}  // namespace shell
