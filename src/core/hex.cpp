/*
 * Turns a byte array into a text dump, one line per group of bytes: an eight-digit offset, the
 * bytes in hex and the same bytes as characters. Each line is built in a char32_t buffer, where
 * one column is one element, and then encoded as UTF-8. An empty array gives an empty string, a
 * null vector a fixed marker.
 */
#include "core/hex.h"

#include <stdexcept>

namespace shell {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char32_t kControlMark = 0x00B7;  // "·"

void AppendUtf8(std::u32string_view text, std::string& out) {
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {  // every character a dump produces is below U+0800
            // Two-byte form: 0xB7 becomes C2 B7.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

}  // namespace

std::string Hex::HexDump(const std::vector<std::uint8_t>* bytes, int bytesPerLine) {
    if (bytes == nullptr) return "<null>";
    return HexDump(std::span<const std::uint8_t>(*bytes), bytesPerLine);
}

std::string Hex::HexDump(std::span<const std::uint8_t> bytes, int bytesPerLine) {
    if (bytesPerLine < 1) throw std::invalid_argument("HexDump needs at least one byte per line");
    const std::size_t perLine = static_cast<std::size_t>(bytesPerLine);
    const std::size_t firstHexColumn = 8 + 3;
    // For 16 bytes per line this is 11 + 48 + 1 + 2 = 62, where the 1 is the extra gap after the
    // eighth byte; lineLength is then 78.
    const std::size_t firstCharColumn = firstHexColumn + perLine * 3 + (perLine - 1) / 8 + 2;
    const std::size_t lineLength = firstCharColumn + perLine;

    // One line buffer reused for every line: columns that a line does not write keep their
    // spaces, exactly as the fixed layout needs.
    std::u32string line(lineLength, U' ');
    std::string result;
    // Rounds the line count up and allows for two-byte characters in the text part plus the
    // newline: 20 bytes at 16 per line reserve 2 * 95.
    result.reserve((bytes.size() + perLine - 1) / perLine * (lineLength + perLine + 1));
    for (std::size_t i = 0; i < bytes.size(); i += perLine) {
        const auto offset = static_cast<std::uint32_t>(i);
        for (int d = 0; d < 8; ++d)
            line[d] = static_cast<char32_t>(kHexDigits[(offset >> (28 - 4 * d)) & 0xF]);
        std::size_t hexColumn = firstHexColumn;
        std::size_t charColumn = firstCharColumn;
        for (std::size_t j = 0; j < perLine; ++j) {
            if (j > 0 && j % 8 == 0) ++hexColumn;
            if (i + j >= bytes.size()) {
                // The last line may be short; without these spaces it would still show the
                // previous line's bytes.
                line[hexColumn] = U' ';
                line[hexColumn + 1] = U' ';
                line[charColumn] = U' ';
            } else {
                const std::uint8_t b = bytes[i + j];
                line[hexColumn] = static_cast<char32_t>(kHexDigits[b >> 4]);
                line[hexColumn + 1] = static_cast<char32_t>(kHexDigits[b & 0xF]);
                line[charColumn] = b < 32 ? kControlMark : static_cast<char32_t>(b);
            }
            hexColumn += 3;
            ++charColumn;
        }
        AppendUtf8(line, result);
        result.push_back('\n');
    }
    return result;
}

}  // namespace shell
