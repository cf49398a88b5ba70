/*
 * Pins the exact text HexDump produces: an eight-digit offset, the bytes in hex with an extra gap
 * after every eighth, and a text column padded to full width. Some cases compare the whole dump;
 * those about line widths first cut it up with Lines. A null array, an empty one and a line width
 * below one each have their own outcome: a marker text, no text and an exception.
 */
#include "core/hex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace shell {
namespace {

std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Characters (code points) of a UTF-8 text.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes start with the bits 10, so only the first byte of a character
    // counts: U+00B7 is C2 B7 and adds one.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    // start stands one past the last newline, so it equals the size only if no unfinished line
    // follows; such a rest would not be in the result.
    EXPECT_EQ(start, text.size()) << "output must end with a whole line";
    return lines;
}

TEST(HexTest, NoArrayGivesNullText) {
    EXPECT_EQ(Hex::HexDump(nullptr), "<null>");
    EXPECT_EQ(Hex::HexDump(nullptr, 0), "<null>");
}

TEST(HexTest, EmptyArrayGivesNoLines) {
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(Hex::HexDump(&empty), "");
}

TEST(HexTest, TwentyBytesSixteenPerLineGiveAFullAndAPaddedLine) {
    std::vector<std::uint8_t> bytes;
    for (char c = 'A'; c <= 'P'; ++c) bytes.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : {0x00, 0x1F, 0x20, 0xE9}) bytes.push_back(b);

    const std::string first =
        "00000000   41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\n";
    // The offset 0x10 is 16. Offset and four bytes fill 11 + 12 = 23 columns, and 39 spaces bring
    // the text to column 62, as on the full line.
    const std::string second = "00000010   00 1F 20 E9 " + Spaces(12 + 1 + 24 + 2) +
                               "\u00B7\u00B7 \u00E9" + Spaces(12) + "\n";
    EXPECT_EQ(Hex::HexDump(&bytes, 16), first + second);

    const auto lines = Lines(Hex::HexDump(&bytes));  // 16 per line by default
    ASSERT_EQ(lines.size(), 2u);
    // The first text column is 11 + 3*16 + 15/8 + 2 = 62, so a line holds 62 + 16 characters.
    EXPECT_EQ(CodePoints(lines[0]), 78u);
    EXPECT_EQ(CodePoints(lines[1]), 78u);
}

TEST(HexTest, ShortLineWithoutTheEighthByteGap) {
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
    EXPECT_EQ(Hex::HexDump(&bytes, 4), "00000000   61 62 63" + Spaces(1 + 3 + 2) + "abc \n");
}

TEST(HexTest, OffsetsAreUpperCaseHexAndGapsFollowEveryEighthByte) {
    const std::vector<std::uint8_t> bytes(400, 0x41);
    const auto lines = Lines(Hex::HexDump(&bytes, 200));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 11), "000000C8   ");
    // 200 bytes need 24 extra gap columns: text starts at 11 + 600 + 24 + 2.
    EXPECT_EQ(lines[0].size(), 11u + 600 + 24 + 2 + 200);
    // Eight bytes take 24 columns, so column 35 is the extra gap and the ninth byte starts at 36.
    EXPECT_EQ(lines[0].substr(11 + 24, 4), " 41 ");  // gap before the ninth byte
}

TEST(HexTest, ControlAndHighBytesInTheTextColumns) {
    const std::vector<std::uint8_t> bytes = {0x09, 0x7F, 0x80, 0xB7, 0xFF};
    const std::string dump = Hex::HexDump(&bytes, 5);
    // Only 09 turns into a middle dot. 7F and the high bytes appear as the code points of the same
    // number, so B7 looks like a replaced byte.
    EXPECT_EQ(dump, "00000000   09 7F 80 B7 FF   \u00B7\x7F\u0080\u00B7\u00FF\n");
}

TEST(HexTest, SpanAndPointerFormsAgree) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(Hex::HexDump(std::span<const std::uint8_t>(bytes), 8), Hex::HexDump(&bytes, 8));
}

TEST(HexTest, FewerThanOneBytePerLineIsRejected) {
    const std::vector<std::uint8_t> bytes = {1};
    EXPECT_THROW(Hex::HexDump(&bytes, 0), std::invalid_argument);
    EXPECT_THROW(Hex::HexDump(&bytes, -4), std::invalid_argument);
}

}  // namespace
}  // namespace shell
