#pragma once
// Text handling of gateway answers: bytes read as UTF-8 and URL unescaping.

#include <string>
#include <string_view>

namespace shell {

class HttpText {
  public:
    // The bytes as UTF-8 text: every invalid sequence (stray continuation bytes, overlong forms,
    // surrogates, code points above U+10FFFF, a cut-off sequence) becomes U+FFFD, one per
    // maximal bad subpart, as a UTF-8 decoder with replacement does.
    static std::string DecodeUtf8(std::string_view bytes);

    // Percent escapes decoded as UTF-8 bytes and '+' read as a space. A '%' not followed by
    // two hex digits stays as it is; decoded bytes that are not valid UTF-8 become U+FFFD. A
    // text with neither '%' nor '+' is returned unchanged.
    static std::string UnEscapeURL(std::string_view text);
};

}  // namespace shell
