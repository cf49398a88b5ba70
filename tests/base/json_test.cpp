#include "base/json.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using base::Json;
using base::JsonLimits;
using base::ParseJson;

TEST(Json, ParsesAndDumpsKeepingKeyOrder) {
    const std::string text = R"({"zeta":1,"alpha":[true,null,2.5,"x"],"mid":{"b":1,"a":2}})";
    auto r = ParseJson(text);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.value["zeta"].get<int>(), 1);
    EXPECT_EQ(r.value["alpha"][3].get<std::string>(), "x");
    EXPECT_EQ(base::DumpJson(r.value), text);
    // Keys added later go last, not in sorted order.
    r.value["aaa"] = "new";
    EXPECT_EQ(r.value.begin().key(), "zeta");
    EXPECT_EQ((--r.value.end()).key(), "aaa");
}

TEST(Json, AcceptsScalarsWhitespaceAndUnicode) {
    struct Case {
        const char* text;
        Json expected;
    } cases[] = {
        {"  42 \n", 42},
        {"-7", -7},
        {"18446744073709551615", 18446744073709551615ull},
        {"\"caf\\u00e9\"", "caf\xc3\xa9"},
        {"\"\xe4\xbd\xa0\xe5\xa5\xbd\"", "\xe4\xbd\xa0\xe5\xa5\xbd"},
        {"[]", Json::array()},
        {"{}", Json::object()},
        {"null", nullptr},
    };
    for (const auto& c : cases) {
        auto r = ParseJson(c.text);
        ASSERT_TRUE(r.Ok()) << c.text << ": " << r.error;
        EXPECT_EQ(r.value, c.expected) << c.text;
    }
}

TEST(Json, RejectsMalformedTextWithOffset) {
    struct Case {
        std::string text;
        std::size_t offset;
    } cases[] = {
        {"{\"a\":1,}", 7},
        {"[1 2]", 3},
        {"", 0},
        {"{\"a\":1} trailing", 10},  // the lexer stops inside the bad token
        {"\"unterminated", 13},
        {std::string("\"bad \xff byte\""), 5},
        {std::string("\"overlong \xc0\xaf\""), 10},
        {"\"\\ud800\"", 7},  // lone surrogate escape
        {"nul", 3},
        // The parser library takes a NUL byte for the end of the text, so "4\0junk" read as 4.
        {std::string("4\0junk", 6), 1},
        {std::string("{\"a\":1}\0", 8), 7},
    };
    for (const auto& c : cases) {
        auto r = ParseJson(c.text);
        EXPECT_FALSE(r.Ok()) << c.text;
        EXPECT_TRUE(r.value.is_null());
        EXPECT_NE(r.error.find("byte"), std::string::npos) << r.error;
        EXPECT_NEAR(static_cast<double>(r.errorOffset), static_cast<double>(c.offset), 1.0)
            << c.text << ": " << r.error;
    }
}

TEST(Json, NumberOverflowIsAnErrorValue) {
    auto r = ParseJson("[1e400]");
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find("overflow"), std::string::npos) << r.error;
    auto big = ParseJson("123456789012345678901234567890");  // too big for an integer: a real
    ASSERT_TRUE(big.Ok()) << big.error;
    EXPECT_TRUE(big.value.is_number_float());
}

TEST(Json, DepthLimitIsExactAndCountsMixedContainers) {
    JsonLimits limits;
    limits.maxDepth = 4;
    EXPECT_TRUE(ParseJson("[{\"a\":[[1]]}]", limits).Ok());
    auto deep = ParseJson("[{\"a\":[[[1]]]}]", limits);
    EXPECT_FALSE(deep.Ok());
    EXPECT_EQ(deep.errorOffset, 8u);
    EXPECT_NE(deep.error.find("deeper than 4"), std::string::npos) << deep.error;
    // Brackets inside strings, also after escaped quotes, do not count.
    EXPECT_TRUE(ParseJson(R"([["[[[[[[\"[[[[", "{{{{{"]])", limits).Ok());
}

TEST(Json, HostileNestingFailsWithoutOverflow) {
    // Far deeper than any stack could recurse through.
    const std::string opens(1'000'000, '[');
    auto r = ParseJson(opens + std::string(1'000'000, ']'));
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.errorOffset, 128u);
    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"k\":";
    EXPECT_FALSE(ParseJson(objects).Ok());
    // Exactly at the default limit is accepted and can be dumped again.
    auto ok = ParseJson(std::string(128, '[') + std::string(128, ']'));
    ASSERT_TRUE(ok.Ok()) << ok.error;
    EXPECT_EQ(base::DumpJson(ok.value).size(), 256u);
}

TEST(Json, SizeLimitIsCheckedBeforeParsing) {
    JsonLimits limits;
    limits.maxBytes = 10;
    EXPECT_TRUE(ParseJson("[1,2,3,44]", limits).Ok());
    auto r = ParseJson("[1,2,3,444]", limits);
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find("11 bytes"), std::string::npos) << r.error;
}

// Members of a large object are indexed while parsing: adding each one through the ordered
// map's linear search made a 540 KB object of 50000 members take a minute (the parse of an
// answer of the 64 MiB the gateway accepts would have taken days). A repeated key keeps its
// first position and its last value, as before.
TEST(Json, LargeObjectsParseWithTheirOrderAndRepeatedKeys) {
    constexpr int kMembers = 200000;
    std::string text = "{";
    for (int i = 0; i < kMembers; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":\"last\",\"small\":{\"a\":1,\"b\":2,\"a\":3}}";
    const auto r = base::ParseJson(text);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.value.size(), static_cast<std::size_t>(kMembers + 1));
    auto it = r.value.begin();
    EXPECT_EQ(it.key(), "k0");
    EXPECT_EQ(r.value["k7"], "last") << "the last value";
    EXPECT_EQ(std::next(r.value.begin(), 7).key(), "k7") << "at the first position";
    EXPECT_EQ(r.value["k199999"], 199999);
    EXPECT_EQ(base::DumpJson(r.value["small"]), R"({"a":3,"b":2})");
}

TEST(Json, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    Json j = {{"name", std::string("a\xff"
                                   "b")}};
    std::string out;
    ASSERT_NO_THROW(out = base::DumpJson(j));
    EXPECT_EQ(out,
              "{\"name\":\"a\xef\xbf\xbd"
              "b\"}");
    EXPECT_EQ(base::DumpJsonPretty(Json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
}

}  // namespace
