/*
 * Collects stateless helpers for numbers, IDs, hashes, names, files and logging. The text forms of
 * Int, Long and Float go through two shared parsers, which trim white space and then demand that
 * the whole rest is a number. Callers must expect std::invalid_argument for malformed text and
 * std::overflow_error for integers that do not fit. The file helpers report failure by throwing as
 * well.
 */
#include "core/util.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/base64.h"
#include "base/files.h"
#include "base/md5.h"
#include "engine/log.h"

namespace shell {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

template <class Target>
Target ParseWhole(std::string_view text) {
    std::string_view digits = Trim(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A digit must follow the optional sign, so "", "-" and "+-5" all throw.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        throw std::invalid_argument("input string was not in a correct format: \"" +
                                    std::string(text) + "\"");
    }
    // Parsed as unsigned magnitude so the most negative value still fits.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Comes before the check for trailing text, so a number too long for 64 bits counts as
    // overflow even with letters after it.
    if (ec == std::errc::result_out_of_range) throw std::overflow_error("value is out of range");
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        throw std::invalid_argument("input string was not in a correct format: \"" +
                                    std::string(text) + "\"");
    }
    using Limits = std::numeric_limits<Target>;
    // The negative side reaches one further: for 32 bits, 2147483648 is accepted after a minus
    // sign, but only 2147483647 without one.
    const auto maxMagnitude = static_cast<std::uint64_t>(Limits::max()) + (negative ? 1u : 0u);
    if (magnitude > maxMagnitude) throw std::overflow_error("value is out of range");
    // "-0" has to leave here, since magnitude - 1 below would wrap around.
    if (negative && magnitude == 0) return 0;
    // Negating one less and then subtracting 1 stays within 64 bits: for -9223372036854775808 the
    // value negated is 9223372036854775807, which fits.
    if (negative) return static_cast<Target>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    return static_cast<Target>(magnitude);
}

double ParseReal(std::string_view text) {
    std::string_view number = Trim(text);
    // std::from_chars takes a minus sign but no plus sign.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || ec == std::errc::invalid_argument ||
        end != number.data() + number.size()) {
        throw std::invalid_argument("input string was not in a correct format: \"" +
                                    std::string(text) + "\"");
    }
    if (ec == std::errc::result_out_of_range) {
        // strtod gives what the host's parser does here: infinity for too large a magnitude,
        // zero for too small a one.
        return std::strtod(std::string(number).c_str(), nullptr);
    }
    return value;
}

// Changes only a to z, so the bytes of multi-byte UTF-8 characters pass through untouched.
char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The range test is negated so that NaN, which fails every comparison, throws too. Its bounds are
// the halfway points: 2147483647.4 still rounds to 2147483647, while 2147483647.5 would round up
// out of range. Ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
std::int32_t Util::Int(double value) {
    // std::nearbyint rounds half to even in the default rounding mode.
    if (!(value >= -2147483648.5 && value < 2147483647.5))
        throw std::overflow_error("value is out of range");
    return static_cast<std::int32_t>(std::nearbyint(value));
}

std::int32_t Util::Int(std::string_view text) {
    return ParseWhole<std::int32_t>(text);
}

std::int64_t Util::Long(double value) {
    const double rounded = std::nearbyint(value);
    // The upper bound is exclusive because 2^63 is exact as a double, while the largest 64-bit
    // integer is not.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
        throw std::overflow_error("value is out of range");
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t Util::Long(std::string_view text) {
    return ParseWhole<std::int64_t>(text);
}

// Narrows to float first, then rounds to two decimals in double: 3.14159 gives 3.14, and the tie
// 0.125 gives 0.12.
float Util::Float(double value) {
    const double single = static_cast<float>(value);
    // Infinity and NaN are returned without rounding; the text form can yield them too, as
    // std::from_chars reads "inf" and "nan".
    if (!std::isfinite(single)) return static_cast<float>(single);
    return static_cast<float>(std::nearbyint(single * 100.0) / 100.0);
}

float Util::Float(std::string_view text) {
    return Float(ParseReal(text));
}

std::int64_t Util::GetTime() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Keeps what follows the last underscore: "a_b_42" gives "42", "ab_" gives an empty string, and
// text without an underscore comes back whole.
std::string Util::Uid(std::string_view uid) {
    const auto cut = uid.rfind('_');
    return std::string(cut == std::string_view::npos ? uid : uid.substr(cut + 1));
}

std::string Util::GenNewGuid() {
    std::random_device device;
    std::uint8_t raw[16];
    for (int i = 0; i < 16; i += 4) {
        // Each 32-bit draw fills four bytes, lowest first, so four draws make the 16.
        const std::uint32_t word = device();
        for (int k = 0; k < 4; ++k) raw[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // Only the high half of the byte is replaced: 0xAB becomes 0x4B.
    raw[6] = static_cast<std::uint8_t>((raw[6] & 0x0F) | 0x40);  // version 4: random
    raw[8] = static_cast<std::uint8_t>((raw[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[raw[i] >> 4]);
        text.push_back(kDigits[raw[i] & 0xF]);
    }
    return text;
}

base::Bytes Util::FromBase64(std::string_view base64Str) {
    engine::Log::Info("FromBase64 length: " + std::to_string(base64Str.size()));
    auto decoded = base::Base64Decode(base64Str);
    if (!decoded)
        throw std::invalid_argument("the input is not a valid Base64 string: " + decoded.Error());
    return std::move(decoded).Value();
}

std::string Util::md5(std::string_view source) {
    return base::Md5::HexLower(base::Md5::Compute(source));
}

// The same digest as md5 but in upper-case digits, so the two results differ when compared as
// text.
std::string Util::GenTransSign(std::string_view signMsg) {
    return base::Md5::HexUpper(base::Md5::Compute(signMsg));
}

// Every capital gets its own underscore, even the first: "userName" gives "user_name", "UserName"
// gives "_user_name" and "ID" gives "_i_d".
std::string Util::CamelToUnderline(std::string_view v) {
    std::string out;
    out.reserve(v.size() + v.size() / 4);
    for (char c : v) {
        if (c >= 'A' && c <= 'Z') {
            out.push_back('_');
            out.push_back(ToLowerAscii(c));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Undoes CamelToUnderline for names without underscores of their own: "_user_name" gives
// "UserName" even when isFirstCharUpper is false, because the leading underscore raises the next
// letter. Repeated underscores count as one, so "a__b" gives "aB".
std::string Util::RecoverFromUnderline(std::string_view v, bool isFirstCharUpper) {
    std::string out;
    out.reserve(v.size());
    bool upperNext = isFirstCharUpper && !v.empty() && v.front() != '_';
    for (char c : v) {
        if (c == '_') {
            upperNext = true;
            continue;
        }
        out.push_back(upperNext ? ToUpperAscii(c) : c);
        upperNext = false;
    }
    return out;
}

std::string Util::GetFileText(const std::string& path) {
    auto text = base::ReadAllText(path);
    if (!text) {
        // With an error code, exists does not throw a file system error in place of the one built
        // below; a path it cannot check counts as missing.
        std::error_code ignored;
        const auto code = std::filesystem::exists(path, ignored)
                              ? std::make_error_code(std::errc::io_error)
                              : std::make_error_code(std::errc::no_such_file_or_directory);
        throw std::filesystem::filesystem_error("could not read file", path, code);
    }
    std::string content = std::move(text).Value();
    // Drops a UTF-8 byte order mark, which would otherwise reach callers as part of the text.
    if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
    return content;
}

double Util::GetFileSize(const std::string& path) {
    // Throws std::filesystem::filesystem_error for a missing file. A double holds sizes exactly up
    // to 2^53 bytes.
    return static_cast<double>(std::filesystem::file_size(path));
}

void Util::Log(std::string_view str) {
    engine::Log::Info(str);
}
void Util::LogWarning(std::string_view str) {
    engine::Log::Warning(str);
}
void Util::LogError(std::string_view str) {
    engine::Log::Error(str);
}

}  // namespace shell
