// Answer text handling: UTF-8 with replacement and URL unescaping.

#include "net/http/http_text.h"

#include <gtest/gtest.h>

namespace {

using shell::HttpText;

TEST(HttpTextTest, UnEscapeURLDecodesPercentEscapesAndPlusSigns) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text stays", "plain text stays"},
        {"a%20b+c", "a b c"},
        {"%7B%22k%22%3A1%7D", "{\"k\":1}"},
        {"caf%C3%A9", "caf\xC3\xA9"},   // UTF-8 escapes decode to the character
        {"%e2%82%ac", "\xE2\x82\xAC"},  // lower-case hex
        {"100%", "100%"},               // a lone '%' stays
        {"%zz%4", "%zz%4"},             // so do incomplete or non-hex escapes
        {"%FF", "\xEF\xBF\xBD"},        // decoded bytes that are not UTF-8 become U+FFFD
        {"http%3A%2F%2F127.0.0.1%3A8%2Fgateway%2Fjson.php", "http://127.0.0.1:8/gateway/json.php"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpText::UnEscapeURL(c.in), c.out) << c.in;
}

TEST(HttpTextTest, ATextWithNeitherPercentNorPlusIsReturnedByteForByte) {
    const std::string raw = "{\"a\":\"\xE4\xB8\xAD\"}";
    EXPECT_EQ(HttpText::UnEscapeURL(raw), raw);
}

TEST(HttpTextTest, DecodeUtf8ReplacesEveryBadSequence) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ascii", "ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\x80z", "a" + R + "z"},            // stray continuation byte
        {"\xC0\xAF", R + R},                  // overlong lead bytes are never valid
        {"\xE0\x80\x80", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xE2\x82", R},                      // cut off at the end: one replacement
        {"\xE2\x82z", R + "z"},
        {"\xFF\xFE", R + R},
        {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpText::DecodeUtf8(c.in), c.out);
}

}  // namespace
