/*
 * Shows that the one-key indexer creates a missing inner map, while both forms of ContainsKey only
 * look.
 */
#include "core/multi_key_dictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(MultiKeyDictionaryTest, IndexerCreatesAndKeepsAnEmptyInnerMap) {
    MultiKeyDictionary<std::string, int, std::string> dict;
    EXPECT_FALSE(dict.ContainsKey("a"));
    auto& inner = dict["a"];
    EXPECT_TRUE(inner.empty());
    EXPECT_TRUE(dict.ContainsKey("a"));
    EXPECT_FALSE(dict.ContainsKey("a", 1));
    inner[1] = "one";
    EXPECT_EQ(dict["a"][1], "one");
    // The same address means that a second access finds the stored map and makes no new one.
    EXPECT_EQ(&dict["a"], &inner);
}

TEST(MultiKeyDictionaryTest, ContainsKeyNeedsBothKeys) {
    MultiKeyDictionary<int, int, int> dict;
    dict[1][2] = 3;
    struct Case {
        int k1, k2;
        bool expected;
    };
    // The rows are a full match, a wrong inner key and a wrong outer key.
    for (const Case& c : {Case{1, 2, true}, Case{1, 3, false}, Case{2, 2, false}}) {
        EXPECT_EQ(dict.ContainsKey(c.k1, c.k2), c.expected) << c.k1 << "," << c.k2;
    }
    // Asking never creates an inner map.
    EXPECT_FALSE(dict.ContainsKey(2));
    EXPECT_EQ(dict.size(), 1u);
}

}  // namespace
}  // namespace shell
