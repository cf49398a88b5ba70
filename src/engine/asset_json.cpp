/*
 * Checks JSON values for the asset parsers and converts them to plain C++ types. Each function
 * returns true and fills its output, or returns false with one error line that begins with the
 * caller's description of the place. The error string is left alone on success, so callers can
 * share one across several calls.
 */
#include "engine/asset_json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
// A finite number beyond a float's range would become an infinity.
bool FitsFloat(const base::Json& v, const std::string& where, std::string& error) {
    // The value is compared as a double, before any narrowing: 1e39 is refused because the largest
    // float is about 3.4e38. The absolute value covers both signs.
    if (std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()) return true;
    error = where + ": " + v.dump() + " is out of range for a float";
    return false;
}
}  // namespace

bool AssetJson::CheckKeys(const base::Json& json, std::initializer_list<std::string_view> allowed,
                          const std::string& where, std::string& error) {
    if (!json.is_object()) {
        error = where + ": expected an object";
        return false;
    }
    // Only unknown keys are refused here; a missing one is for the caller to notice.
    for (const auto& [key, value] : json.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            error = where + ": unknown key " + base::JsonQuote(key);
            return false;
        }
    }
    return true;
}

bool AssetJson::Floats(const base::Json& json, std::size_t count, const std::string& where,
                       std::vector<float>& out, std::string& error, int minCount) {
    // A negative minCount asks for exactly count numbers. With count 4 and minCount 3, arrays of 3
    // or 4 pass and the error says "3 to 4".
    const std::size_t min = minCount >= 0 ? static_cast<std::size_t>(minCount) : count;
    if (!json.is_array() || json.size() < min || json.size() > count) {
        error = where + ": expected an array of " +
                (min == count ? std::to_string(count)
                              : std::to_string(min) + " to " + std::to_string(count)) +
                " numbers";
        return false;
    }
    // Old contents go only once the array's size is accepted. A bad element further on leaves the
    // numbers before it in out, so out is meaningful only when the call returns true.
    out.clear();
    for (const auto& v : json) {
        if (!v.is_number()) {
            error = where + ": expected numbers";
            return false;
        }
        if (!FitsFloat(v, where, error)) return false;
        out.push_back(v.get<float>());
    }
    return true;
}

bool AssetJson::Number(const base::Json& json, const std::string& where, float& out,
                       std::string& error) {
    if (!json.is_number()) {
        error = where + ": expected a number";
        return false;
    }
    if (!FitsFloat(json, where, error)) return false;
    out = json.get<float>();
    return true;
}

bool AssetJson::Integer(const base::Json& json, const std::string& where, long long min,
                        long long max, long long& out, std::string& error) {
    // The type is tested first, so the conversions run on integers only; a number written as 3.0
    // counts as floating point and is refused. Both limits are inclusive.
    if (!json.is_number_integer() || json.get<long long>() < min || json.get<long long>() > max) {
        error = where + ": expected an integer from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    out = json.get<long long>();
    return true;
}

bool AssetJson::String(const base::Json& json, const std::string& where, std::string& out,
                       std::string& error) {
    if (!json.is_string()) {
        error = where + ": expected a string";
        return false;
    }
    out = json.get<std::string>();
    return true;
}

bool AssetJson::ParseText(std::string_view text, const std::string& source, base::Json& out,
                          std::string& error) {
    auto parsed = base::ParseJson(text);
    if (!parsed) {
        error = source + ": " + parsed.error;
        return false;
    }
    // out is replaced only after a successful parse, so a failure leaves the caller's value as it
    // was.
    out = std::move(parsed.value);
    return true;
}

}  // namespace engine
