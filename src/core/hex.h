#pragma once
// Hex dump of bytes for diagnostics: fixed-width lines of an 8-digit offset, the bytes in
// upper-case hex (an extra space before every eighth byte of a line) and the bytes as text.
//
// The result is UTF-8; columns count characters. Bytes below 32 show as "·" (U+00B7) and bytes
// from 128 up as the Latin-1 character of that code, so those take two bytes of output each.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace shell {

class Hex {
  public:
    // "<null>" for no array. `bytesPerLine` below 1 is rejected with std::invalid_argument, since
    // no line could ever advance through the data.
    static std::string HexDump(const std::vector<std::uint8_t>* bytes, int bytesPerLine = 16);
    static std::string HexDump(std::span<const std::uint8_t> bytes, int bytesPerLine = 16);
};

}  // namespace shell
