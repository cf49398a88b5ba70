/*
 * Pins down number and composite formatting that follows the .NET conventions, mostly through
 * tables of value, format and expected text. FormatValue is tested on single values, and CsFormat
 * on whole templates with numbered places, widths and escaped braces. The groups go from
 * zero-padded and decimal patterns through hex, general and standard formats to multi-section
 * patterns. Malformed templates and formats that do not suit the value's type must throw
 * FormatError.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using base::CsFormat;
using base::FormatArg;
using base::FormatError;
using base::FormatValue;

struct Case {
    // Built from the literal in the table, so the literal's C++ type is part of the case: 0.1f and
    // 0.1 differ in precision, and an int8_t and an int differ in hex width.
    FormatArg value;
    const char* format;
    const char* expected;
};

// Uses EXPECT, so one wrong row does not hide the rows after it; the message names the format
// because failures all point at this one line.
void RunTable(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValue(c.value, c.format), c.expected) << "format \"" << c.format << "\"";
    }
}

TEST(NumberFormat, TwoDigitPlacesOfDurations) {
    RunTable({
        {5, "00", "05"},
        {0, "00", "00"},
        {59, "00", "59"},
        {123, "00", "123"},
        {-5, "00", "-05"},
        {7.4, "00", "07"},
        {7.5, "00", "08"},
    });
    EXPECT_EQ(CsFormat("{0:00}:{1:00}:{2:00}", 1, 2, 3), "01:02:03");
    EXPECT_EQ(CsFormat("{0:00}:{1:00}:{2:00}", 100, 5, 9), "100:05:09");
    EXPECT_EQ(CsFormat("{1:00}:{0:00}", 9, 59), "59:09");
}

// Rounding works on the value at 15 significant digits, not on its exact binary form. 1.005 is
// stored slightly below the half, reads as 1.00500000000000 at 15 digits, and so becomes 1.01.
TEST(NumberFormat, DecimalPatternsRoundHalfAwayFromZero) {
    RunTable({
        {0.125, "0.00", "0.13"},  // a true half: away from zero, not to even
        {-0.125, "0.00", "-0.13"},
        {2.675, "0.00", "2.68"},  // 2.67499999... in binary, a half at 15 digits
        {1.005, "0.00", "1.01"},
        {12.5, "0.00", "12.50"},
        {0.0, "0.00", "0.00"},
        {1234.5678, "0.00", "1234.57"},
        {99.995, "0.00", "100.00"},
        {3, "0.00", "3.00"},
        {16.66666, "0.0", "16.7"},
        {0.05, "0.0", "0.1"},
        {0.04, "0.0", "0.0"},
        {-0.25, "0.0", "-0.3"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
    });
}

TEST(NumberFormat, ValuesRoundingToZeroHaveNoMinusSign) {
    RunTable({
        {-0.001, "0.00", "0.00"},
        {-0.04, "0.0", "0.0"},
        {-0.0, "0.0", "0.0"},
        {-0.4, "0.", "0"},
    });
}

// A # place shows a digit only when it is significant, even before the point, so 0.5 in "#.##"
// loses its leading zero. With nothing after the point, the point itself is dropped.
TEST(NumberFormat, TrailingPointShowsNoDecimals) {
    RunTable({
        {59.5, "0.", "60"},
        {59.4, "0.", "59"},
        {0.4, "0.", "0"},
        {1234.0, "0.", "1234"},
        {1.5, "0.#", "1.5"},
        {1.0, "0.#", "1"},
        {0.5, "#.##", ".5"},
    });
}

TEST(NumberFormat, QuotedUses) {
    // The frame-rate meter line and the unpacking progress of the loading screen.
    EXPECT_EQ(CsFormat("{0:0.0} ms ({1:0.} fps)", 16.6667, 1 / 0.0166667), "16.7 ms (60 fps)");
    // 33.35 counts as a half at one decimal and goes up to 33.4; 29.98 rounds to 30.
    EXPECT_EQ(CsFormat("{0:0.0} ms ({1:0.} fps)", 33.35, 29.98), "33.4 ms (30 fps)");
    const float fraction = 0.123f;
    // The product is still a float, so it takes the single-precision path.
    EXPECT_EQ(CsFormat("{0:0.00}%", fraction * 100), "12.30%");
    EXPECT_EQ(CsFormat("{0:0.00}%", 1.0f * 100), "100.00%");
    EXPECT_EQ(CsFormat("file {0} not exist!", "data/ui.unity3d"),
              "file data/ui.unity3d not exist!");
    EXPECT_EQ(CsFormat("{0}?client={1}", "http://h/www/get_client_version.php", 1),
              "http://h/www/get_client_version.php?client=1");
}

// Negative integers print as two's complement at their own width, so -1 gives two digits as int8_t
// and eight as int. The number after X is a minimum, not a limit: 4096 in "X2" keeps all four
// digits.
TEST(NumberFormat, HexKeepsTheIntegerWidth) {
    RunTable({
        {255, "X2", "FF"},
        {10, "X2", "0A"},
        {0, "X2", "00"},
        {4096, "X2", "1000"},
        {171, "x2", "ab"},
        {static_cast<std::uint8_t>(0xAB), "X2", "AB"},
        {static_cast<std::int8_t>(-1), "X2", "FF"},
        {static_cast<std::int16_t>(-2), "X", "FFFE"},
        {-1, "X", "FFFFFFFF"},
        {std::int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
        {std::numeric_limits<std::uint64_t>::max(), "x", "ffffffffffffffff"},
        {26, "X4", "001A"},
    });
    EXPECT_THROW(FormatValue(1.5, "X2"), FormatError);
}

// Small values switch to an exponent between 0.0001 and 0.00001. Large ones switch when 15 digits
// no longer hold the integer part: 123456789012345680 has 18 digits and becomes E+17.
TEST(NumberFormat, DefaultFormatIsGeneral) {
    RunTable({
        {42, "", "42"},
        {-7, "", "-7"},
        {1.5, "", "1.5"},
        {0.1 + 0.2, "", "0.3"},  // 15 significant digits hide binary noise
        {1e20, "", "1E+20"},
        {0.00001, "", "1E-05"},
        {0.0001, "", "0.0001"},
        {123456789012345680.0, "", "1.23456789012346E+17"},
        {100.0, "", "100"},
        {0.1f, "", "0.1"},  // single precision shows its own 7 digits
        {std::numeric_limits<double>::quiet_NaN(), "", "NaN"},
        {-std::numeric_limits<double>::infinity(), "0.00", "-Infinity"},
        {std::numeric_limits<std::int64_t>::min(), "", "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "", "18446744073709551615"},
        {true, "", "True"},
        {"text", "00", "text"},  // texts ignore formats
    });
}

// The case of the format letter carries over to the exponent. E pads the exponent to three digits,
// G to two.
TEST(NumberFormat, StandardFormats) {
    RunTable({
        {1.5, "F2", "1.50"},
        {2.5, "F0", "3"},
        {1234567.891, "F", "1234567.89"},
        {1234567.891, "N2", "1,234,567.89"},
        {-1234.5, "N0", "-1,235"},
        {999, "N0", "999"},
        {-42, "D5", "-00042"},
        {42, "D", "42"},
        {12345.678, "E2", "1.23E+004"},
        {-0.00012, "e1", "-1.2e-004"},
        {0.1234, "P1", "12.3 %"},
        {12345, "G3", "1.23E+04"},
        {12345, "G", "12345"},
        {3.14159, "G3", "3.14"},
    });
    // D takes integers only, and a single unknown letter is an error, not literal text.
    EXPECT_THROW(FormatValue(1.5, "D2"), FormatError);
    EXPECT_THROW(FormatValue(1, "Q"), FormatError);
}

// Sections are separated by semicolons: positive, negative, zero. The negative section supplies
// its own sign marks, so -1.5 shows as (1.50) with no minus. Digits fill the places from the right
// around literals, so 1234 in "0-00" is 12-34. The 64-bit limits must keep every digit and may not
// pass through a 15-digit double.
TEST(NumberFormat, CustomPatternFeatures) {
    RunTable({
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999.5, "#,##0", "1,000"},
        {12, "#,##0", "12"},
        {1234567890, "0,,", "1235"},  // each comma before the point divides by 1000
        {1234567, "0,.0", "1234.6"},
        {0.256, "0%", "26%"},
        {-1.5, "0.00;(0.00);zero", "(1.50)"},
        {0, "0.00;(0.00);zero", "zero"},
        {0.001, "0.00;(0.00);zero", "zero"},  // rounds to zero, so the zero section
        {2, "0.00;(0.00);zero", "2.00"},
        {0, "#", ""},
        {3.1, "00.##", "03.1"},
        {5, "'lit'0", "lit5"},
        {5, "\\#0", "#5"},
        {3, "0 h", "3 h"},
        {1234, "000", "1234"},
        {1234, "0-00", "12-34"},
        {std::numeric_limits<std::uint64_t>::max(), "0.00", "18446744073709551615.00"},
        {std::numeric_limits<std::int64_t>::min(), "00", "-9223372036854775808"},
    });
}

TEST(NumberFormat, CompositeSyntax) {
    // Reads as an escaped brace, the place {0}, and another escaped brace.
    EXPECT_EQ(CsFormat("{{{0}}}", 7), "{7}");
    EXPECT_EQ(CsFormat("[{0,5}]", 42), "[   42]");
    EXPECT_EQ(CsFormat("[{0,-5}]", 42), "[42   ]");
    // The format applies before the padding: 1.25 becomes 1.3, three characters, then gets three
    // spaces on the left. A negative width pads on the right instead.
    EXPECT_EQ(CsFormat("[{0,6:0.0}]", 1.25), "[   1.3]");
    EXPECT_EQ(CsFormat("{0}{0}", "ab"), "abab");
    EXPECT_EQ(CsFormat("no places"), "no places");
    EXPECT_EQ(CsFormat("{0}/{1}/{2}", "files", "data", "lua64"), "files/data/lua64");

    // Only one argument is passed, so {1} is out of range. The others have an unclosed or stray
    // brace, a missing or non-numeric index, an empty width, or a wrong separator.
    const char* bad[] = {"{1}", "{0", "}", "{}", "{a}", "{0:00", "{0,}", "{0;x}", "x}y"};
    for (const char* f : bad) EXPECT_THROW(CsFormat(f, 1), FormatError) << f;
}

}  // namespace
