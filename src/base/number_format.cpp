/*
 * Formats numbers by format strings and fills templates such as "{0,8:F2}". FormatComposite parses
 * each place and hands its argument and spec to FormatValue, which chooses between a standard
 * one-letter format and a custom pattern. Apart from hexadecimal, which works on the integer's
 * bits, a number becomes a Decimal, a digit string with a power-of-ten scale, and rounding,
 * scaling and output work on those digits. Strings and non-finite reals return before the format
 * is looked at.
 */
#include "base/number_format.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace base {
namespace {

// A number as decimal digits: value = 0.d1 d2 d3 ... x 10^scale; no leading or trailing
// zeros in `digits`, and zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    // Where the point stands relative to the first digit: 12.5 is "125" with scale 2, and 0.00125
    // is "125" with scale -2.
    int scale = 0;

    bool IsZero() const { return digits.empty(); }
};

// Restores the form described at Decimal. Each leading zero removed lowers the scale by one, so
// "0012" with scale 4 becomes "12" with scale 2. Trailing zeros carry no value and go without a
// scale change.
void Trim(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    d.digits.erase(0, lead);
    d.scale -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.scale = 0;
}

Decimal FromUnsigned(std::uint64_t v, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(v);
    // An integer of n digits is 0.d1...dn x 10^n, so 1200 starts as "1200" with scale 4 and Trim
    // leaves "12" with scale 4.
    d.scale = static_cast<int>(d.digits.size());
    Trim(d);
    return d;
}

// The real's first `significant` digits, correctly rounded from its exact binary value.
Decimal FromDouble(double v, int significant) {
    Decimal d;
    d.negative = std::signbit(v);
    const double a = std::fabs(v);
    // A negative zero leaves with its sign set and no digits; Round clears the sign later.
    if (a == 0) return d;
    const std::string s = fmt::format("{:.{}e}", a, significant - 1);  // d.ddddde+XX
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') d.digits.push_back(s[i]);
    }
    // The text has its first digit before the point, a Decimal has it after, so the exponent grows
    // by one: 5.0e-02 gives scale -1, that is 0.5 x 10^-1.
    d.scale = std::atoi(s.c_str() + e + 1) + 1;
    Trim(d);
    return d;
}

// Keeps the digits before position `pos` (counted from the first digit) and rounds half away
// from zero on the digit at `pos`.
void Round(Decimal& d, int pos) {
    // The cut lies left of the first digit's place, so the value is less than a tenth of the
    // rounding unit and becomes zero. Position 0 can still round up: 0.6 to no decimals becomes
    // "1" with scale 1.
    if (pos < 0) {
        d.digits.clear();
    } else if (static_cast<std::size_t>(pos) < d.digits.size()) {
        const bool up = d.digits[static_cast<std::size_t>(pos)] >= '5';
        d.digits.resize(static_cast<std::size_t>(pos));
        if (up) {
            // Steps back over the nines that the carry turns into zeros; they are dropped because
            // trailing zeros are not stored. 0.1996 cut at position 3 goes from "199" to "2" with
            // the scale unchanged.
            int i = pos;
            while (i > 0 && d.digits[static_cast<std::size_t>(i - 1)] == '9') --i;
            d.digits.resize(static_cast<std::size_t>(i));
            if (i > 0) {
                ++d.digits[static_cast<std::size_t>(i - 1)];
            } else {
                // No kept digit could take the carry, so it becomes a new leading 1 one place
                // higher: 9.99 to one decimal, "999" with scale 1, becomes "1" with scale 2, which
                // is 10.
                d.digits = "1";
                ++d.scale;
            }
        }
    }
    Trim(d);
    // A value rounded to zero loses its sign, so -0.001 with F2 prints 0.00.
    if (d.IsZero()) d.negative = false;
}

// Integers convert exactly. A real is first rounded to its argument's SignificantDigits, so later
// rounding sees those digits and not the full binary value.
Decimal ToDecimal(const FormatArg& a) {
    const auto& v = a.Value();
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude
        // 9223372036854775808 does not fit the signed type.
        const std::uint64_t mag =
            *i < 0 ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
        return FromUnsigned(mag, *i < 0);
    }
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return FromUnsigned(*u, false);
    return FromDouble(std::get<double>(v), a.SignificantDigits());
}

std::string NonFinite(double v) {
    // NaN is tested first because it compares false with zero and would otherwise come out as
    // Infinity.
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// Integer digits of d (at least `minDigits`), optionally grouped by three.
std::string IntegerPart(const Decimal& d, int minDigits, bool group) {
    std::string out;
    const int intDigits = std::max(d.scale, 0);
    // Places past the stored digits are the zeros Trim removed: "12" with scale 4 gives 1200.
    for (int p = 0; p < intDigits; ++p) {
        out.push_back(static_cast<std::size_t>(p) < d.digits.size()
                          ? d.digits[static_cast<std::size_t>(p)]
                          : '0');
    }
    if (static_cast<int>(out.size()) < minDigits)
        out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    if (group) {
        // Going from the right keeps the remaining insert positions valid: 1234567 gets a comma at
        // 4 and then at 1.
        for (int at = static_cast<int>(out.size()) - 3; at > 0; at -= 3)
            out.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return out;
}

std::string FractionPart(const Decimal& d, int decimals) {
    std::string out;
    for (int p = 0; p < decimals; ++p) {
        // For 0.05, "5" with scale -1, the first decimal has index -1 and prints '0', the second
        // has index 0 and prints '5'.
        const int idx = d.scale + p;  // digit index of the p-th decimal
        out.push_back(idx >= 0 && static_cast<std::size_t>(idx) < d.digits.size()
                          ? d.digits[static_cast<std::size_t>(idx)]
                          : '0');
    }
    return out;
}

std::string Fixed(Decimal d, int decimals, bool group) {
    // The digit at index scale is the first decimal, so scale + decimals is the first one to drop.
    // 12.345 with two decimals has scale 2; position 4 holds the 5, which rounds it up to 12.35.
    Round(d, d.scale + decimals);
    std::string out = d.negative ? "-" : "";
    out += IntegerPart(d, 1, group);
    if (decimals > 0) out += "." + FractionPart(d, decimals);
    return out;
}

// Zeros pad the exponent to minDigits, but a longer one is kept whole: -7 with 'e' and three
// digits gives e-007.
std::string Exponent(int e, char letter, int minDigits, bool plusSign) {
    std::string out(1, letter);
    if (e < 0)
        out.push_back('-');
    else if (plusSign)
        out.push_back('+');
    std::string n = std::to_string(std::abs(e));
    if (static_cast<int>(n.size()) < minDigits)
        n.insert(0, static_cast<std::size_t>(minDigits) - n.size(), '0');
    return out + n;
}

std::string Scientific(Decimal d, int decimals, char letter, int expDigits) {
    // One digit stands before the point, so decimals + 1 digits are kept.
    Round(d, decimals + 1);
    std::string out = d.negative ? "-" : "";
    const std::string& g = d.digits;
    out.push_back(g.empty() ? '0' : g[0]);
    if (decimals > 0) {
        out.push_back('.');
        for (int p = 1; p <= decimals; ++p)
            out.push_back(static_cast<std::size_t>(p) < g.size() ? g[static_cast<std::size_t>(p)]
                                                                 : '0');
    }
    // The exponent counts from the first digit, hence scale - 1: 1234.5 with E2 has scale 4 and
    // prints 1.23E+003. Zero has no first digit and gets exponent 0.
    return out + Exponent(d.IsZero() ? 0 : d.scale - 1, letter, expDigits, true);
}

std::string General(Decimal d, int precision, char letter) {
    Round(d, precision);
    if (d.IsZero()) return "0";
    const int exp = d.scale - 1;
    std::string out = d.negative ? "-" : "";
    // Tested after rounding, which can raise the exponent: 999.9 with G3 becomes 1000, exponent 3,
    // and prints 1E+03. On the small side 0.0001 (exponent -4) stays plain and 0.00001 prints as
    // 1E-05.
    if (exp >= precision || exp < -4) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) out += "." + d.digits.substr(1);
        return out + Exponent(exp, letter, 2, true);
    }
    out += IntegerPart(d, 1, false);
    // Stored digits to the right of the point. A negative scale adds the zeros in between: 0.001
    // is "1" with scale -2, giving 3 decimals.
    const int decimals = static_cast<int>(d.digits.size()) - d.scale;
    if (decimals > 0) out += "." + FractionPart(d, decimals);
    return out;
}

std::string Hex(const FormatArg& a, int minDigits, bool upper) {
    const auto& v = a.Value();
    std::uint64_t bits;
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        bits = static_cast<std::uint64_t>(*i);
        // The cast to 64 bits extends the sign, so -1 from an 8-bit argument is masked back to FF.
        // A 64-bit value skips the mask because a shift by the full width is undefined.
        if (a.Bits() < 64)
            bits &= (std::uint64_t{1} << a.Bits()) - 1;  // two's complement in its own width
    } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
        bits = *u;
    } else {
        throw FormatError("format X needs an integer value");
    }
    std::string out = upper ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
    if (static_cast<int>(out.size()) < minDigits)
        out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    return out;
}

bool IsInteger(const FormatArg& a) {
    return !std::holds_alternative<double>(a.Value());
}

// A standard format is one letter and an optional precision of up to two digits.
bool ParseStandard(std::string_view f, char& letter, int& precision) {
    // A text refused here is treated as a custom pattern by FormatValue, as "0.00" is.
    if (f.empty() || f.size() > 3) return false;
    if (!((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z'))) return false;
    // -1 means no precision was given, which keeps "F" (two decimals) apart from "F0" (none).
    precision = -1;
    if (f.size() > 1) {
        precision = 0;
        for (char c : f.substr(1)) {
            if (c < '0' || c > '9') return false;
            precision = precision * 10 + (c - '0');
        }
    }
    letter = f[0];
    return true;
}

std::string FormatStandard(const FormatArg& a, char letter, int precision) {
    // Clearing this bit upper-cases an ASCII letter; the callers pass nothing but letters. The
    // original case still decides the case of hex digits and of the exponent letter.
    const char upper = static_cast<char>(letter & ~0x20);
    if (upper == 'X') return Hex(a, precision < 0 ? 0 : precision, letter == 'X');
    if (upper == 'D') {
        if (!IsInteger(a)) throw FormatError("format D needs an integer value");
        Decimal d = ToDecimal(a);
        // Precision is a minimum digit count here: -7 with D3 prints -007.
        return (d.negative ? "-" : "") + IntegerPart(d, std::max(precision, 1), false);
    }
    switch (upper) {
        case 'F':
            return Fixed(ToDecimal(a), precision < 0 ? 2 : precision, false);
        case 'N':
            return Fixed(ToDecimal(a), precision < 0 ? 2 : precision, true);
        case 'P': {
            Decimal d = ToDecimal(a);
            // Multiplying by 100 only moves the point: 0.125 goes from scale 0 to 2 and prints
            // 12.50 %. Zero must keep scale 0.
            if (!d.IsZero()) d.scale += 2;
            return Fixed(d, precision < 0 ? 2 : precision, true) + " %";
        }
        case 'E':
            return Scientific(ToDecimal(a), precision < 0 ? 6 : precision,
                              letter == 'E' ? 'E' : 'e', 3);
        case 'G': {
            // For an integer the scale, not the stored digit count, is its length: 1200 is "12"
            // with scale 4, so a precision of 4 keeps it out of scientific form. G0 counts as no
            // precision.
            Decimal d = ToDecimal(a);
            // Integers show all their digits; reals as many as their precision carries.
            const int p = precision > 0
                              ? precision
                              : (IsInteger(a) ? std::max(d.scale, 1) : a.SignificantDigits());
            return General(d, p, letter == 'G' ? 'E' : 'e');
        }
        default:
            throw FormatError(fmt::format("unknown number format '{}'", letter));
    }
}

// A custom pattern such as "00", "0.00", "#,##0.#" or "0.00;(0.00);zero".
// A custom pattern's sections, split at ';' outside quotes and escapes: positive, negative, zero.
std::vector<std::string_view> SplitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            // Steps over the escaped character, so "\;" does not split.
            ++i;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last section is added even when empty, so there is at least one and index 0 is valid.
    sections.push_back(format.substr(start));
    return sections;
}

// An empty or absent section falls back to the first: -1.5 with "0.0;;zero" uses section 0 and
// prints -1.5.
std::size_t PickSection(const Decimal& d, const std::vector<std::string_view>& sections) {
    if (d.IsZero() && sections.size() >= 3 && !sections[2].empty()) return 2;
    if (d.negative && sections.size() >= 2 && !sections[1].empty()) return 1;
    return 0;
}

// What a section's placeholders ask for: digit places, the decimal point, grouping, scaling.
struct PatternShape {
    int digitCount = 0;
    int decimalPos = -1;
    int firstDigit = 0x7FFFFFFF;  // the first '0' among the placeholders
    int lastDigit = 0;            // one past the last '0'
    int scaleAdjust = 0;          // powers of ten from '%' and scaling commas
    bool grouping = false;
};

// First pass over a section, before any digit is written, because rounding and padding depend on
// the whole pattern. "#,##0.0#" gives digitCount 6, decimalPos 4, firstDigit 3, lastDigit 5 and
// grouping.
PatternShape ScanPattern(std::string_view sec) {
    PatternShape p;
    int pendingCommas = 0;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        switch (c) {
            case '#':
                if (pendingCommas > 0 && p.decimalPos < 0 && p.digitCount > 0) p.grouping = true;
                pendingCommas = 0;
                ++p.digitCount;
                break;
            case '0':
                if (pendingCommas > 0 && p.decimalPos < 0 && p.digitCount > 0) p.grouping = true;
                pendingCommas = 0;
                if (p.firstDigit == 0x7FFFFFFF) p.firstDigit = p.digitCount;
                ++p.digitCount;
                p.lastDigit = p.digitCount;
                break;
            case '.':
                if (p.decimalPos < 0) p.decimalPos = p.digitCount;
                p.scaleAdjust -= 3 * pendingCommas;  // commas right before the point scale
                pendingCommas = 0;
                break;
            case ',':
                // What a comma means depends on what follows, so it stays pending: another integer
                // placeholder makes it grouping, while the point or the end of the section makes
                // it divide by 1000. "#,##0" groups; "0,," prints 1234567 as 1.
                if (p.digitCount > 0 && p.decimalPos < 0) ++pendingCommas;
                break;
            case '%':
                // The '%' character itself is written by ApplyPattern as a literal.
                p.scaleAdjust += 2;
                break;
            case '\'':
            case '"':
                while (i + 1 < sec.size() && sec[i + 1] != c) ++i;
                // Lands on the closing quote, which the loop's own increment then passes. An
                // unclosed quote runs to the end of the section.
                ++i;
                break;
            case '\\':
                ++i;
                break;
            default:
                break;
        }
    }
    if (p.decimalPos < 0) {
        // Without a point the pattern is all integer places, as if the point stood at its end.
        p.decimalPos = p.digitCount;
        p.scaleAdjust -= 3 * pendingCommas;  // commas at the end of the digits scale too
    }
    return p;
}

// The value scaled as the pattern says and rounded to its decimal places.
Decimal ScaleAndRound(Decimal d, const PatternShape& p) {
    if (!d.IsZero()) d.scale += p.scaleAdjust;
    // digitCount - decimalPos is the number of decimal places. 0.256 with "0%" gets scale 2 and is
    // cut at position 2, giving 26.
    Round(d, d.scale + (p.digitCount - p.decimalPos));
    return d;
}

// Writes the digits of `d` through the section's placeholders and literals.
std::string ApplyPattern(const Decimal& d, std::string_view sec, const PatternShape& p,
                         bool writeSign) {
    const int decimalPos = p.decimalPos;
    // Both bounds are distances from the point on the same count as digPos: "000.00" gives
    // firstDigit 3 and lastDigit -2.
    const int firstDigit =
        p.firstDigit < decimalPos ? decimalPos - p.firstDigit : 0;  // forced integer digits
    const int lastDigit =
        p.lastDigit > decimalPos ? decimalPos - p.lastDigit : 0;  // forced decimals
    // Integer places left, this one included; it is 0 at the point and the first decimal, then
    // negative.
    int digPos = std::max(d.scale, decimalPos);
    // Positive when the value has more integer digits than the pattern has places, negative when
    // places must pass before the first stored digit. 12.5 through "000.00" starts with digPos 3
    // and adjust -1, so one zero comes first and the result is 012.50.
    int adjust = d.scale - decimalPos;
    std::size_t dig = 0;
    auto nextDigit = [&]() -> char { return dig < d.digits.size() ? d.digits[dig++] : '\0'; };
    auto peekDigit = [&]() -> bool { return dig < d.digits.size(); };

    std::string out;
    if (writeSign) out.push_back('-');
    bool decimalWritten = false;
    auto groupAfter = [&](int pos) {
        // A comma follows when the integer places still to come are a positive multiple of three:
        // after position 4 three remain. The test pos > 1 keeps commas out of the decimals.
        if (p.grouping && pos > 1 && (pos - 1) % 3 == 0) out.push_back(',');
    };
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        // Digits beyond the pattern's integer places all come out at its first placeholder.
        if (adjust > 0 && (c == '#' || c == '0' || c == '.')) {
            // 1234 through "0" starts with adjust 3: 1, 2 and 3 come out here and the placeholder
            // itself prints 4. A point can trigger this too, when no integer placeholder precedes
            // it.
            while (adjust > 0) {
                const char ch = nextDigit();
                out.push_back(ch ? ch : '0');
                groupAfter(digPos);
                --digPos;
                --adjust;
            }
        }
        switch (c) {
            case '#':
            case '0': {
                char ch;
                if (adjust < 0) {
                    ++adjust;
                    // Places left of the first '0' print nothing, so zero through "#" gives empty
                    // text. Zeros right after the point have digPos 0 or less and do print, even
                    // under '#': 0.05 through "#.##" gives .05.
                    ch = digPos <= firstDigit ? '0' : '\0';
                } else {
                    ch = nextDigit();
                    // The stored digits have run out. Integer places are filled with zeros,
                    // decimals only as far as the last '0', so 1.5 through "0.0##" stays 1.5.
                    if (!ch) ch = digPos > lastDigit ? '0' : '\0';
                }
                if (ch) {
                    out.push_back(ch);
                    groupAfter(digPos);
                }
                --digPos;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten) break;
                // Shown when decimals are forced, or when there are decimal digits to show.
                if (lastDigit < 0 || (decimalPos < p.digitCount && peekDigit())) {
                    out.push_back('.');
                    decimalWritten = true;
                }
                break;
            case ',':
                break;
            case '\'':
            case '"':
                while (i + 1 < sec.size() && sec[i + 1] != c) out.push_back(sec[++i]);
                ++i;
                break;
            case '\\':
                if (i + 1 < sec.size()) out.push_back(sec[++i]);
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

std::string FormatCustom(const FormatArg& a, std::string_view format) {
    const std::vector<std::string_view> sections = SplitSections(format);
    // Kept unrounded, so that a second section's pattern can start again from the full value.
    const Decimal original = ToDecimal(a);
    std::size_t section = PickSection(original, sections);
    PatternShape shape = ScanPattern(sections[section]);
    Decimal d = ScaleAndRound(original, shape);
    // Rounding may turn the value into zero, which has its own section.
    if (section != 2 && PickSection(d, sections) == 2) {
        // -0.001 with "0.00;(0.00);zero" first picks the negative section, rounds to zero there
        // and then prints zero.
        section = 2;
        shape = ScanPattern(sections[section]);
        d = ScaleAndRound(original, shape);
    }
    // The minus is added when the first section serves a negative value; a negative section
    // carries its own marking, such as parentheses.
    return ApplyPattern(d, sections[section], shape, d.negative && section == 0);
}

}  // namespace

std::string FormatValue(const FormatArg& a, std::string_view format) {
    if (const auto* s = std::get_if<std::string>(&a.Value())) return *s;
    if (const auto* r = std::get_if<double>(&a.Value()); r && !std::isfinite(*r))
        return NonFinite(*r);
    char letter = 0;
    int precision = -1;
    if (format.empty()) return FormatStandard(a, 'G', -1);
    // Anything shaped like a standard format is taken as one, so "Q5" throws for its unknown
    // letter and is not tried as a pattern.
    if (ParseStandard(format, letter, precision)) return FormatStandard(a, letter, precision);
    return FormatCustom(a, format);
}

std::string FormatComposite(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '}') {
            if (i + 1 < f.size() && f[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            throw FormatError(fmt::format("unmatched '}}' at {} in \"{}\"", i, f));
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // The first '}' ends the place, even inside a quoted part of the spec, so a spec cannot
        // contain one.
        const std::size_t close = f.find('}', i);
        if (close == std::string_view::npos)
            throw FormatError(fmt::format("unclosed '{{' at {} in \"{}\"", i, f));
        const std::string_view place = f.substr(i + 1, close - i - 1);
        std::size_t p = 0;
        std::size_t index = 0;
        bool any = false;
        while (p < place.size() && place[p] >= '0' && place[p] <= '9') {
            index = index * 10 + static_cast<std::size_t>(place[p] - '0');
            any = true;
            // Stops before the index can overflow. The unread digit is then neither ',' nor ':',
            // so the place is rejected as bad.
            if (index > 1000000) break;
            ++p;
        }
        if (!any) throw FormatError(fmt::format("place without index at {} in \"{}\"", i, f));
        while (p < place.size() && place[p] == ' ') ++p;
        int align = 0;
        if (p < place.size() && place[p] == ',') {
            ++p;
            while (p < place.size() && place[p] == ' ') ++p;
            bool left = false;
            if (p < place.size() && place[p] == '-') {
                left = true;
                ++p;
            }
            bool digits = false;
            while (p < place.size() && place[p] >= '0' && place[p] <= '9') {
                // The cap keeps the product within int and limits the padding to 100000
                // characters.
                align = std::min(align * 10 + (place[p] - '0'), 100000);
                digits = true;
                ++p;
            }
            if (!digits) throw FormatError(fmt::format("bad alignment at {} in \"{}\"", i, f));
            if (left) align = -align;
            while (p < place.size() && place[p] == ' ') ++p;
        }
        // Stays empty for both "{0}" and "{0:}", which gives the default G format.
        std::string_view spec;
        if (p < place.size()) {
            if (place[p] != ':')
                throw FormatError(fmt::format("bad place \"{{{}}}\" in \"{}\"", place, f));
            spec = place.substr(p + 1);
        }
        if (index >= args.size()) {
            throw FormatError(fmt::format("place {{{}}} has no argument ({} given) in \"{}\"",
                                          index, args.size(), f));
        }
        std::string text = FormatValue(args[index], spec);
        // Width is a minimum and longer text is not cut. 2.5 in "{0,6:F1}" gets three spaces in
        // front, in "{0,-6:F1}" three behind.
        const auto width = static_cast<std::size_t>(std::abs(align));
        if (text.size() < width) {
            if (align > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
        i = close + 1;
    }
    return out;
}

}  // namespace base
