/*
 * Reads fields out of a parsed gateway answer and checks their shape on access. Parsing rejects
 * only text that is not JSON; a wrong structure shows up when a getter asks for the member.
 * Required members go through Member and then AsInt or AsString, which throw errors naming the
 * path, while the optional ones test for presence first.
 */
#include "net/http/response_vo.h"

#include <cmath>
#include <limits>
#include <utility>

namespace shell {

namespace {

// Returns a reference into object, so it lasts only as long as the answer it came from. The where
// text goes into the message alone.
const base::Json& Member(const base::Json& object, const std::string& key, const char* where) {
    if (!object.is_object())
        throw ResponseError(std::string("gateway answer: ") + where + " is not an object");
    auto it = object.find(key);
    if (it == object.end())
        throw ResponseError(std::string("gateway answer: ") + where + " has no \"" + key + "\"");
    return *it;
}

// Integers as the servers send them; whole floating-point values are accepted too.
int AsInt(const base::Json& v, const std::string& what) {
    if (v.is_number_integer()) {
        // Unsigned and signed values are compared in their own 64-bit type, because narrowing
        // first could turn a large number into a plausible int. 2147483648 is one above the int
        // maximum and throws.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return static_cast<int>(u);
        } else {
            const auto s = v.get<std::int64_t>();
            if (s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max())
                return static_cast<int>(s);
        }
        throw ResponseError("gateway answer: " + what + " is out of the int range");
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 3.0 gives 3, while 3.5 fails the trunc test. A whole value outside the int range, such
        // as 3e9, also ends in the "not an integer" error.
        if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    throw ResponseError("gateway answer: " + what + " is not an integer");
}

std::string AsString(const base::Json& v, const std::string& what) {
    if (!v.is_string()) throw ResponseError("gateway answer: " + what + " is not a string");
    return v.get<std::string>();
}

}  // namespace

ResponseVO::ResponseVO(base::Json data, int startLoadTime)
    : _jsonData(std::move(data)), _startLoadTime(startLoadTime) {}

ResponseVO ResponseVO::Parse(std::string_view text, int startLoadTime) {
    base::JsonParseResult parsed = base::ParseJson(text);
    if (!parsed) throw ResponseError("gateway answer is not JSON: " + parsed.error);
    return ResponseVO(std::move(parsed.value), startLoadTime);
}

// Writes *error only on failure, and a null error is allowed. Like Parse, it accepts any valid
// JSON, even a bare number.
std::optional<ResponseVO> ResponseVO::TryParse(std::string_view text, int startLoadTime,
                                               std::string* error) {
    base::JsonParseResult parsed = base::ParseJson(text);
    if (!parsed) {
        if (error) *error = "gateway answer is not JSON: " + parsed.error;
        return std::nullopt;
    }
    return ResponseVO(std::move(parsed.value), startLoadTime);
}

const base::Json& ResponseVO::_Result() const {
    return Member(_jsonData, "result", "the answer");
}

// Reads the outer code of the answer; GetResultErrorCode reads the separate one inside "result".
int ResponseVO::GetErrorCode() const {
    return AsInt(Member(_jsonData, "errorcode", "the answer"), "\"errorcode\"");
}

int ResponseVO::GetResultErrorCode() const {
    return AsInt(Member(_Result(), "errorcode", "\"result\""), "\"result\".\"errorcode\"");
}

std::string ResponseVO::GetResultErrorMsg() const {
    return AsString(Member(_Result(), "errormsg", "\"result\""), "\"result\".\"errormsg\"");
}

std::string ResponseVO::GetResultValueString(const std::string& key) const {
    return AsString(Member(_Result(), key, "\"result\""), "\"result\".\"" + key + "\"");
}

int ResponseVO::GetResultValueInt(const std::string& key) const {
    return AsInt(Member(_Result(), key, "\"result\""), "\"result\".\"" + key + "\"");
}

// Returns the member whatever its type; GetContentByIndex makes the array check.
const base::Json& ResponseVO::GetContentList() const {
    return Member(_Result(), "result", "\"result\"");
}

const base::Json& ResponseVO::GetContentByIndex(int i) const {
    const base::Json& list = GetContentList();
    if (!list.is_array())
        throw ResponseError("gateway answer: \"result\".\"result\" is not an array");
    // The sign is tested before the cast, which would turn -1 into a huge index. An empty list has
    // no valid index, so GetContent() throws for it as well.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw ResponseError("gateway answer: no content at index " + std::to_string(i) +
                            " (there are " + std::to_string(list.size()) + ")");
    return list[static_cast<std::size_t>(i)];
}

int ResponseVO::GetEventFlag() const {
    auto it = _jsonData.find("result");
    // On a value that is not an object find gives end(), so an answer such as [1] reads as 0. A
    // flag that is present but not an integer, null included, still throws.
    if (it == _jsonData.end() || !it->is_object() || !it->contains("eventFlag")) return 0;
    return AsInt((*it)["eventFlag"], "\"result\".\"eventFlag\"");
}

int ResponseVO::GetTime() const {
    auto it = _jsonData.find("result");
    // The contains test must come before the lookup below, since operator[] on a const object
    // requires the key to exist.
    if (it == _jsonData.end() || !it->is_object() || !it->contains("time")) return 0;
    return AsInt((*it)["time"], "\"result\".\"time\"");
}

std::optional<base::Json> ResponseVO::GetEventData() const {
    auto it = _jsonData.find("result");
    if (it == _jsonData.end() || !it->is_object()) return std::nullopt;
    auto e = it->find("eventData");
    if (e == it->end()) return std::nullopt;
    // Returns a copy that may outlive the answer. An explicit null comes back as a JSON null
    // inside the optional, which differs from none.
    return *e;
}

}  // namespace shell
