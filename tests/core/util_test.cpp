/*
 * Pins down the helpers that need no scene: number conversion, identifiers, encoding, hashing,
 * name styles, file access and logging. Much of it runs tables of inputs and expected results
 * through one static function, with the input printed when a case fails. Bad input is checked by
 * exception type, which keeps malformed text, numbers out of range and missing files apart. Log
 * output is observed through a listener that is registered only while a test needs it.
 */
#include "core/util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "support/test_support.h"

namespace shell {
namespace {

// Collects the log lines written while it lives.
class LogCapture {
  public:
    // The listener holds this object's address, so a capture must stay where it was built and must
    // not be copied or moved.
    LogCapture() {
        id_ = engine::Log::AddListener(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                lines.push_back({message, type});
            });
    }
    // The destructor body runs before the members are destroyed, so no message can reach lines
    // after it is gone.
    ~LogCapture() { engine::Log::RemoveListener(id_); }

    struct Line {
        std::string message;
        engine::LogType type;
    };
    std::vector<Line> lines;

  private:
    engine::Log::ListenerId id_;
};

TEST(UtilTest, IntRoundsNumbersHalfToEven) {
    const std::pair<double, std::int32_t> cases[] = {
        {0.0, 0},
        {1.49, 1},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {-1.51, -2},
        {2147483647.0, 2147483647},
        {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
    };
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. By the same rule -2147483648.5
    // goes to -2147483648, which still fits.
    for (const auto& [in, out] : cases) EXPECT_EQ(Util::Int(in), out) << in;
}

TEST(UtilTest, IntRejectsValuesOutOfRange) {
    // 2147483647.5 is the mirror case: its even neighbour is 2147483648, one past the largest
    // value, so the range is checked after rounding. NaN and infinity are reported as overflow
    // too.
    for (double in : {2147483647.5, 3e9, -2147483649.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(Util::Int(in), std::overflow_error) << in;
    }
    EXPECT_THROW(Util::Int(std::int64_t{1} << 40), std::overflow_error);
    EXPECT_EQ(Util::Int(std::int64_t{-5}), -5);
    EXPECT_EQ(Util::Int(true), 1);
    EXPECT_EQ(Util::Int(7u), 7);
}

TEST(UtilTest, IntAndLongParseWholeNumberText) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -17\t", -17},
        {"+5", 5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
    };
    // Blanks around the number and a sign are accepted. Leading zeros do not switch to octal,
    // though "007" alone would read the same either way.
    for (const auto& c : cases) {
        EXPECT_EQ(Util::Int(std::string_view(c.text)), c.value) << c.text;
        EXPECT_EQ(Util::Long(std::string_view(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(Util::Long("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Util::Long("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
}

TEST(UtilTest, NumberTextThatCannotBeConvertedThrows) {
    // Text of the wrong shape is an invalid argument, even where it names a number, as in "12.5",
    // "0x10" and "1e3".
    for (const char* bad : {"", "   ", "abc", "12.5", "1 2", "--1", "+", "0x10", "1e3"}) {
        EXPECT_THROW(Util::Int(std::string_view(bad)), std::invalid_argument) << '"' << bad << '"';
        EXPECT_THROW(Util::Long(std::string_view(bad)), std::invalid_argument) << '"' << bad << '"';
    }
    // These are well formed but too large, so the error changes to overflow. The first two lie
    // just one beyond either end of the 32-bit range.
    for (const char* big : {"2147483648", "-2147483649", "99999999999"}) {
        EXPECT_THROW(Util::Int(std::string_view(big)), std::overflow_error) << big;
    }
    for (const char* big :
         {"9223372036854775808", "-9223372036854775809", "99999999999999999999999"}) {
        EXPECT_THROW(Util::Long(std::string_view(big)), std::overflow_error) << big;
    }
}

TEST(UtilTest, LongRoundsAndChecksRange) {
    EXPECT_EQ(Util::Long(2.5), 2);
    // The even neighbour of -7.5 is -8, so a negative half may move away from zero.
    EXPECT_EQ(Util::Long(-7.5), -8);
    EXPECT_EQ(Util::Long(1e15), 1000000000000000LL);
    EXPECT_EQ(Util::Long(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    // The largest 64-bit signed value is about 9.22e18, so 1e19 is out of range although a double
    // holds it easily.
    EXPECT_THROW(Util::Long(1e19), std::overflow_error);
    EXPECT_THROW(Util::Long(std::nan("")), std::overflow_error);
    EXPECT_THROW(Util::Long(std::numeric_limits<std::uint64_t>::max()), std::overflow_error);
}

TEST(UtilTest, FloatKeepsAtMostTwoDecimals) {
    struct Case {
        double in;
        float out;
    };
    const Case cases[] = {
        {3.14159, 3.14f},   {2.0, 2.0f},
        {-1.23456, -1.23f}, {1.125, 1.12f},  // exactly halfway: to even
        {1.375, 1.38f},     {2.675, 2.67f},  // 2.675 as a float is a little below the half
        {0.004, 0.0f},      {-0.125, -0.12f},
    };
    for (const auto& c : cases) {
        // The value is narrowed to float before rounding. 1.125 is exact, so 112.5 hundredths go
        // to the even 112, and 1.375 gives 138 from 137.5; 2.675 becomes about 2.67499995 and so
        // ends at 2.67.
        const float f = Util::Float(c.in);
        EXPECT_FLOAT_EQ(f, c.out) << c.in;
        // The result times 100 must lie close to a whole number. The 0.05 allows for a float being
        // unable to hold values such as 3.14 exactly.
        const double scaled = static_cast<double>(f) * 100.0;
        EXPECT_NEAR(scaled, std::round(scaled), 0.05) << c.in;
    }
    // Large values keep the nearest float to their two-decimal rounding.
    EXPECT_FLOAT_EQ(Util::Float(123456.789), 123456.79f);
    EXPECT_FLOAT_EQ(Util::Float(std::string_view(" 0.125 ")), 0.12f);
    // Exponents are accepted here, unlike in the whole-number parsers, which reject "1e3".
    EXPECT_FLOAT_EQ(Util::Float(std::string_view("-4.5e-1")), -0.45f);
    EXPECT_FLOAT_EQ(Util::Float(std::string_view("+7")), 7.0f);
    // Text too large for the type becomes infinity instead of raising an overflow error.
    EXPECT_TRUE(std::isinf(Util::Float(std::string_view("1e400"))));
    EXPECT_THROW(Util::Float(std::string_view("seven")), std::invalid_argument);
    EXPECT_THROW(Util::Float(std::string_view("")), std::invalid_argument);
    EXPECT_THROW(Util::Float(std::string_view("1.5x")), std::invalid_argument);
}

TEST(UtilTest, GetTimeIsMillisecondsOfTheUtcClock) {
    using namespace std::chrono;
    // Two readings of the system clock enclose the call, so the check needs no tolerance. It does
    // rely on the clock not being set back in between.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const auto now = Util::GetTime();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(UtilTest, UidKeepsTheTextAfterTheLastUnderscore) {
    const std::pair<const char*, const char*> cases[] = {
        {"server_3_player_12345", "12345"}, {"12345", "12345"}, {"abc_", ""}, {"_x", "x"}, {"", ""},
    };
    // Without an underscore the whole text comes back; with one at the very end nothing is left,
    // so "abc_" gives an empty string.
    for (const auto& [in, out] : cases) EXPECT_EQ(Util::Uid(in), out) << in;
}

TEST(UtilTest, NewListsAreEmpty) {
    EXPECT_TRUE(Util::NewList_Byte().empty());
    EXPECT_TRUE(Util::NewList_Int().empty());
}

// The third group must begin with the version digit 4, and the fourth with 8, 9, a or b, which
// carry the variant bits. Letters must be lower case.
TEST(UtilTest, GenNewGuidIsARandomVersionFourGuid) {
    static const std::regex form(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string guid = Util::GenNewGuid();
        // 32 hex digits and 4 hyphens make 36 characters.
        ASSERT_EQ(guid.size(), 36u);
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UtilTest, FromBase64DecodesAndLogsTheInputLength) {
    LogCapture log;
    // Eight characters with one padding sign decode to five bytes. The log check only looks for
    // the digit 8 somewhere in the message, so its wording may change.
    const auto bytes = Util::FromBase64("aGVsbG8=");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].message.find('8'), std::string::npos) << log.lines[0].message;
    EXPECT_EQ(log.lines[0].type, engine::LogType::Log);
    EXPECT_TRUE(Util::FromBase64("").empty());
}

TEST(UtilTest, FromBase64RejectsTextThatIsNotBase64) {
    // In turn: a length that is not a multiple of four, a character outside the alphabet, padding
    // with no data, and text after the padding.
    for (const char* bad : {"aGVsbG8", "a*==", "====", "aGVsbG8=x"}) {
        EXPECT_THROW(Util::FromBase64(bad), std::invalid_argument) << bad;
    }
}

TEST(UtilTest, Md5AndTransSignGiveTheSameDigitsInEitherCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"\xE4\xB8\xAD", "aed1dfbc31703955e64806b799b67645"},  // "中" as UTF-8
    };
    for (const auto& [in, lower] : cases) {
        EXPECT_EQ(Util::md5(in), lower) << in;
        std::string upper = lower;
        // toupper is undefined for negative values other than EOF, so the character goes through
        // unsigned char first. The digest itself is plain ASCII.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Util::GenTransSign(in), upper) << in;
    }
}

TEST(UtilTest, CamelToUnderline) {
    const std::pair<const char*, const char*> cases[] = {
        {"PlayerName", "_player_name"},
        {"playerName", "player_name"},
        {"HTTPCode", "_h_t_t_p_code"},
        {"already_low", "already_low"},
        {"a1B2", "a1_b2"},
        {"", ""},
        {"Größe", "_größe"},
    };
    // Each capital is handled on its own, so a run such as HTTP is split letter by letter and a
    // leading capital yields a leading underscore. Digits add no underscore, and bytes outside
    // ASCII pass through unchanged.
    for (const auto& [in, out] : cases) EXPECT_EQ(Util::CamelToUnderline(in), out) << in;
}

TEST(UtilTest, RecoverFromUnderline) {
    struct Case {
        const char* in;
        bool firstUpper;
        const char* out;
    };
    const Case cases[] = {
        {"_player_name", false, "PlayerName"},
        {"player_name", true, "PlayerName"},
        {"player_name", false, "playerName"},
        {"name_", false, "name"},
        {"a__b", false, "aB"},
        {"_", true, ""},
        {"", true, ""},
        {"x_1y", false, "x1y"},
        {"_player_name", true, "PlayerName"},
    };
    // An underscore is dropped and raises the next letter, so "_player_name" starts with a capital
    // even when firstUpper is false. Several in a row count as one, and before a digit there is
    // nothing to raise, so "x_1y" gives "x1y".
    for (const auto& c : cases) {
        EXPECT_EQ(Util::RecoverFromUnderline(c.in, c.firstUpper), c.out)
            << c.in << " " << c.firstUpper;
    }
}

TEST(UtilTest, UnderlineRoundTripsCamelNames) {
    // The names all start with a capital, so the converted text starts with an underscore.
    // substr(1) removes just that, and firstUpper has to be true to bring the capital back.
    for (const char* name : {"PlayerName", "GameManager", "A", "LoadAssetAsync"}) {
        const std::string under = Util::CamelToUnderline(name);
        EXPECT_EQ(Util::RecoverFromUnderline(under, false), name);
        EXPECT_EQ(Util::RecoverFromUnderline(under.substr(1), true), name);
    }
}

TEST(UtilTest, FileTextAndSize) {
    testsupport::TempDir dir;
    const auto plain = dir / "plain.txt";
    const auto bom = dir / "bom.txt";
    testsupport::WriteFile(plain, "line one\nzwei\n");
    // A UTF-8 byte order mark of three bytes and four letters. Reading the text strips the mark,
    // but the size counts the file as stored, hence 7.
    testsupport::WriteFile(bom, "\xEF\xBB\xBFtext");
    EXPECT_EQ(Util::GetFileText(plain.string()), "line one\nzwei\n");
    EXPECT_EQ(Util::GetFileText(bom.string()), "text");
    EXPECT_DOUBLE_EQ(Util::GetFileSize(plain.string()), 14.0);
    EXPECT_DOUBLE_EQ(Util::GetFileSize(bom.string()), 7.0);
}

TEST(UtilTest, MissingFilesRaiseFileErrors) {
    // A fresh directory guarantees that the file does not exist.
    testsupport::TempDir dir;
    const auto missing = (dir / "missing.txt").string();
    EXPECT_THROW(Util::GetFileText(missing), std::filesystem::filesystem_error);
    EXPECT_THROW(Util::GetFileSize(missing), std::filesystem::filesystem_error);
}

TEST(UtilTest, LogWritesAtEachLevel) {
    LogCapture log;
    Util::Log("info line");
    Util::LogWarning("warn line");
    Util::LogError("error line");
    // Stops the test if a line is missing, since the indexing below would otherwise run past the
    // end of the vector.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0].message, "info line");
    EXPECT_EQ(log.lines[0].type, engine::LogType::Log);
    EXPECT_EQ(log.lines[1].type, engine::LogType::Warning);
    EXPECT_EQ(log.lines[2].type, engine::LogType::Error);
    EXPECT_EQ(log.lines[2].message, "error line");
}

TEST(UtilTest, CheckEnvironmentIsAlwaysTrue) {
    EXPECT_TRUE(Util::CheckEnvironment());
}

}  // namespace
}  // namespace shell
