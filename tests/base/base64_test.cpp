#include "base/base64.h"

#include <gtest/gtest.h>

namespace {

using base::Base64Decode;
using base::Base64Encode;

TEST(Base64, Rfc4648VectorsRoundTrip) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(std::string_view(plain)), encoded);
        auto d = Base64Decode(encoded);
        ASSERT_TRUE(d) << encoded << ": " << d.Error();
        EXPECT_EQ(base::ToText(*d), plain);
    }
}

TEST(Base64, AllByteValuesAndLargeInputRoundTrip) {
    base::Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string enc = Base64Encode(all);
    EXPECT_EQ(enc.find('\n'), std::string::npos);
    EXPECT_EQ(*Base64Decode(enc), all);
    // Larger than one internal chunk, with an uneven tail.
    base::Bytes big(5 * 1024 * 1024 + 2);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    const std::string bigEnc = Base64Encode(big);
    EXPECT_EQ(bigEnc.size(), 4 * ((big.size() + 2) / 3));
    auto back = Base64Decode(bigEnc);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
}

TEST(Base64, WhitespaceIsSkipped) {
    auto d = Base64Decode(" Zm9v\r\nYmFy\t\n");
    ASSERT_TRUE(d) << d.Error();
    EXPECT_EQ(base::ToText(*d), "foobar");
}

TEST(Base64, MalformedInputFails) {
    const char* bad[] = {
        "Zm9",       // length not a multiple of four
        "Zm9vY",     // ditto
        "Zm9*",      // character outside the alphabet
        "Zm-v",      // URL-safe alphabet is not standard Base64
        "Zg=a",      // data after padding
        "Zg==Zm8=",  // padding in the middle
        "Z===",      // too much padding
        "====",     "Zm9v\x80",
    };
    for (const char* text : bad) {
        auto d = Base64Decode(text);
        EXPECT_FALSE(d) << text;
        EXPECT_FALSE(d.Error().empty());
    }
}

}  // namespace
