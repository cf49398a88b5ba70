/*
 * Turns raw answer bytes into valid UTF-8 and undoes URL escaping. Unescaping works on bytes first
 * and passes its result through the UTF-8 decoder last, since one character may be spread over
 * several escapes.
 */
#include "net/http/http_text.h"

#include <cstdint>

namespace shell {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Gives -1 for a character that is no hex digit, so callers test for >= 0; 'c' gives 12.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpText::DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        int len = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // 0xC0 and 0xC1 fall through to the last branch, because they could only start overlong
        // two-byte forms.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;  // no overlong forms
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // Take as many bytes of the sequence as are valid; a bad or missing byte ends it and
        // the valid prefix is one replacement.
        std::size_t j = i + 1;
        int got = 1;
        while (got < len && j < n) {
            const std::uint8_t c = s[j];
            const std::uint8_t min = got == 1 ? lo : 0x80;
            const std::uint8_t max = got == 1 ? hi : 0xBF;
            if (c < min || c > max) break;
            ++j;
            ++got;
        }
        // For E2 82 41 the loop stops at 41 with got = 2 of 3: one replacement covers E2 82, and i
        // = j makes the next pass read 41 as 'A'.
        if (got == len) {
            out.append(bytes.data() + i, static_cast<std::size_t>(len));
        } else {
            out += kReplacement;
        }
        i = j;
    }
    return out;
}

std::string HttpText::UnEscapeURL(std::string_view text) {
    // This shortcut also skips DecodeUtf8, so bytes that are not valid UTF-8 pass through as they
    // are.
    if (text.find_first_of("%+") == std::string_view::npos) return std::string(text);
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            raw.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'. The loop's own ++i steps over the third
            // character.
            raw.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            raw.push_back(c);
        }
    }
    return DecodeUtf8(raw);
}

}  // namespace shell
