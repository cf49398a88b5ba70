#pragma once
// The scripts' toolbox of conversions, names, hashes, files and logging that needs no scene
// objects.
//
// Conversion failures throw: std::invalid_argument for text that is not a number (or not
// Base64), std::overflow_error for values outside the target type. File operations throw
// std::filesystem::filesystem_error for files that cannot be read.
//
// Letter case: CamelToUnderline and RecoverFromUnderline change the case of ASCII letters only;
// every other character, multi-byte UTF-8 included, is kept as it is.

#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace shell {

class Util {
public:
    // Numbers round half to even, as the host's conversions do; numeric text must be a whole
    // number (surrounding white space and a sign are allowed).
    static std::int32_t Int(double value);
    static std::int32_t Int(std::string_view text);
    template <std::integral I>
    static std::int32_t Int(I value) {
        return CheckedIntegral<std::int32_t>(value);
    }

    static std::int64_t Long(double value);
    static std::int64_t Long(std::string_view text);
    template <std::integral I>
    static std::int64_t Long(I value) {
        return CheckedIntegral<std::int64_t>(value);
    }

    // Single precision, rounded half to even at two decimal places.
    static float Float(double value);
    static float Float(std::string_view text);

    // Milliseconds since 1970-01-01 00:00 UTC.
    static std::int64_t GetTime();

    static std::string Uid(std::string_view uid);

    static std::vector<std::uint8_t> NewList_Byte() { return {}; }
    static std::vector<std::int32_t> NewList_Int() { return {}; }

    // A random (version 4) GUID as 36 lower-case characters: 8-4-4-4-12 hex digits.
    static std::string GenNewGuid();

    // Logs the text's length first, so a failing decode can be traced to its input.
    static base::Bytes FromBase64(std::string_view base64Str);

    static std::string md5(std::string_view source);
    static std::string GenTransSign(std::string_view signMsg);

    static std::string CamelToUnderline(std::string_view v);
    static std::string RecoverFromUnderline(std::string_view v, bool isFirstCharUpper);

    // A leading UTF-8 byte order mark is dropped, as text readers do.
    static std::string GetFileText(const std::string& path);
    static double GetFileSize(const std::string& path);

    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);

    static bool CheckEnvironment() { return true; }

private:
    template <class Target, std::integral I>
    static Target CheckedIntegral(I value) {
        if constexpr (std::is_same_v<I, bool>) {
            return value ? 1 : 0;
        } else {
            if (!std::in_range<Target>(value)) throw std::overflow_error("value is out of range");
            return static_cast<Target>(value);
        }
    }
};

}  // namespace shell
