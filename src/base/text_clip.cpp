#include "base/text_clip.h"

namespace base {

std::string ClipText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t keep = limit;
    // Back up over continuation bytes so a multi-byte character is never split.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    std::string out(text.substr(0, keep));
    out += "...[cut, " + std::to_string(text.size()) + " bytes in all]";
    return out;
}

}  // namespace base
