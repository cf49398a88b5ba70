#pragma once
// Composite formats in the notation the game's texts and logs use ("{0:00}:{1:00}",
// "{0:0.0} ms ({1:0.} fps)", "{0:X2}"), with that notation's rules rather than printf's:
// custom patterns round halves away from zero on the value's first 15 significant digits
// (7 for single precision), integers keep their width for hex, and a value that rounds to
// zero is shown without a minus sign. Invariant culture: '.' decimal point, ',' groups.
//
// Supported: places "{index[,alignment][:format]}", "{{" and "}}"; standard formats D, X, F,
// N, P, E, G (with optional precision, case selecting hex letters and exponent letter);
// custom patterns with '0', '#', '.', ',' (grouping, and scaling by 1000 before the point),
// '%', ';' sections (positive;negative;zero), quoted literals and '\' escapes.
// Exponent notation inside custom patterns ("0.0E+0") is not supported and prints literally.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace base {

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One value for a place: an integer (with its width, for hex), a real (with the significant
// digits its precision carries) or a text (printed as is; a format is ignored).
class FormatArg {
  public:
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : bits_(static_cast<int>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            value_ = static_cast<std::int64_t>(v);
        } else {
            value_ = static_cast<std::uint64_t>(v);
        }
    }
    FormatArg(bool v) : value_(std::string(v ? "True" : "False")) {}
    FormatArg(double v) : value_(v), digits_(15) {}
    FormatArg(float v) : value_(static_cast<double>(v)), digits_(7) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const char* v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}

    const std::variant<std::int64_t, std::uint64_t, double, std::string>& Value() const {
        return value_;
    }
    int Bits() const { return bits_; }
    int SignificantDigits() const { return digits_; }

  private:
    std::variant<std::int64_t, std::uint64_t, double, std::string> value_;
    int bits_ = 64;
    int digits_ = 15;
};

// One value with one format ("00", "0.00", "X2", "F1" ...; empty for the default).
// An unusable format for the value (D or X on a real) throws FormatError.
std::string FormatValue(const FormatArg& value, std::string_view format);

// The whole composite format. A malformed format or a missing argument throws FormatError.
std::string FormatComposite(std::string_view composite, std::span<const FormatArg> args);

template <class... Args>
std::string CsFormat(std::string_view composite, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)...,
                              FormatArg(0)};  // the extra one keeps it non-empty
    return FormatComposite(composite, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace base
