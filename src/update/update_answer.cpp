/*
 * Turns the two server answers of the version check into checked values. Both parsers go the same
 * way: parse the text, insist on a JSON object, then test a field before reading it, and on the
 * first failure write the reason through Fail and return nullopt. Parse builds its result in a
 * local that is returned only after the last package passed, so a caller never sees half a list.
 * Numbers go through AsInteger, which also takes them as text, and package names through
 * SafeFileName.
 */
#include "update/update_answer.h"

#include <charconv>
#include <limits>

#include "base/files.h"
#include "base/json.h"
#include "base/text_clip.h"

namespace shell {

namespace {

// `error` may be null, and the reason is then dropped. The parsers ignore the returned false and
// return nullopt themselves.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Accepts 12 and "12", but not 12.5 or true. Text must be a number to its last character: "12a"
// stops the conversion after two characters, so `p` is not the end and the result is nullopt. A
// leading space or plus sign is refused too, as from_chars skips neither.
std::optional<std::int64_t> AsInteger(const base::Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        std::int64_t n = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return n;
    }
    return std::nullopt;
}

// A package file name is a relative path that never climbs out of the data directory.
bool SafeFileName(const std::string& file) {
    // Backslashes and colons are refused anywhere in the name, which rules out Windows separators
    // and drive prefixes on every platform.
    if (file.empty() || file.front() == '/' || file.front() == '\\' ||
        file.find('\\') != std::string::npos || file.find(':') != std::string::npos ||
        file.find('\0') != std::string::npos)
        return false;
    const auto parts = base::SplitRelativePath(file);
    return parts && !parts->empty();
}

}  // namespace

std::optional<UpdateAnswer> UpdateAnswer::Parse(std::string_view body, std::string* error) {
    const auto parsed = base::ParseJson(body);
    if (!parsed || !parsed.value.is_object()) {
        Fail(error, "the update answer is not a JSON object");
        return std::nullopt;
    }
    const base::Json& j = parsed.value;
    UpdateAnswer out;
    if (!j.contains("host") || !j["host"].is_string()) {
        Fail(error, "the update answer has no \"host\"");
        return std::nullopt;
    }
    out.host = j["host"].get<std::string>();
    // A missing "current", one that is not an object and one without "resversion" all become
    // nullopt here and share the error below.
    const auto cur =
        j.contains("current") && j["current"].is_object() && j["current"].contains("resversion")
            ? AsInteger(j["current"]["resversion"])
            : std::nullopt;
    // The value is read as 64 bits, so the range must be tested before the cast narrows it to 32.
    if (!cur || *cur < std::numeric_limits<std::int32_t>::min() ||
        *cur > std::numeric_limits<std::int32_t>::max()) {
        Fail(error, "the update answer has no \"current\".\"resversion\"");
        return std::nullopt;
    }
    out.resversion = static_cast<std::int32_t>(*cur);
    if (!j.contains("resources") || !j["resources"].is_array()) {
        Fail(error, "the update answer has no \"resources\" list");
        return std::nullopt;
    }
    for (const base::Json& e : j["resources"]) {
        // Only the presence of "size" is tested here; AsInteger judges its type, since it may be a
        // number or text.
        if (!e.is_object() || !e.contains("file") || !e["file"].is_string() || !e.contains("md5") ||
            !e["md5"].is_string() || !e.contains("size")) {
            Fail(error, "a listed package lacks \"file\", \"size\" or \"md5\"");
            return std::nullopt;
        }
        PackageJob::Package p;
        p.file = e["file"].get<std::string>();
        if (!SafeFileName(p.file)) {
            Fail(error, "a listed package's file name leaves the data directory: " +
                            base::ClipText(p.file));
            return std::nullopt;
        }
        const auto size = AsInteger(e["size"]);
        // 2147483647 still passes, 2147483648 does not.
        if (!size || *size < 0 || *size > std::numeric_limits<std::int32_t>::max()) {
            Fail(error, "a listed package has a bad size: " + base::ClipText(p.file));
            return std::nullopt;
        }
        p.size = *size;
        p.md5 = e["md5"].get<std::string>();
        // The server's order is kept: VersionManager::UpdateVersion uses positions in this list as
        // the index to start from.
        out.resources.push_back(std::move(p));
    }
    return out;
}

std::optional<std::int32_t> UpdateAnswer::ParseClientMin(std::string_view body, std::string* url,
                                                         std::string* error) {
    const auto parsed = base::ParseJson(body);
    if (!parsed || !parsed.value.is_object()) {
        Fail(error, "the client-version answer is not a JSON object");
        return std::nullopt;
    }
    const base::Json& j = parsed.value;
    const auto min = j.contains("MIN") ? AsInteger(j["MIN"]) : std::nullopt;
    if (!min || *min < std::numeric_limits<std::int32_t>::min() ||
        *min > std::numeric_limits<std::int32_t>::max()) {
        Fail(error, "the client-version answer has no \"MIN\"");
        return std::nullopt;
    }
    // `url` is optional and written only on success; after a failure it keeps what the caller had
    // in it.
    if (url) *url = base::JsonString(j, "URL");
    return static_cast<std::int32_t>(*min);
}

}  // namespace shell
