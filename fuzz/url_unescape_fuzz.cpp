// URL unescaping of answer texts: never crashes, turns UTF-8 text (what the gateway client
// hands it) into UTF-8 text, leaves texts with neither '%' nor '+' unchanged, grows a text at
// most threefold, and undoes percent-escaping of anything.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http/http_text.h"

namespace {

std::string Escape(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string out = shell::HttpText::UnEscapeURL(in);
    if (in.find_first_of("%+") == std::string_view::npos && out != in) std::abort();

    const std::string valid = shell::HttpText::DecodeUtf8(in);
    const std::string text = shell::HttpText::UnEscapeURL(valid);
    if (shell::HttpText::DecodeUtf8(text) != text) std::abort();
    if (shell::HttpText::UnEscapeURL(Escape(valid)) != valid) std::abort();
    // Escapes shrink three bytes to one and a replacement grows one bad byte to three, so the
    // bound is three times the input.
    if (out.size() > 3 * in.size()) std::abort();
    return 0;
}
