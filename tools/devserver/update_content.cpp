/*
 * Builds the update server's answers from a content directory and bends them as the fault switches
 * ask. Each answer takes a copy of the directory path under the mutex, reads update.json afresh
 * through ReadManifest and then works without the lock, so edits to the directory show up in the
 * next answer. QueryAnswer resolves every listed file through PackagePath, the same lookup that is
 * offered for a package by name, and hashes it on the spot. ParseRange stands apart: it only
 * parses a header and touches no state.
 */
#include "update_content.h"

#include <charconv>
#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "base/md5.h"

namespace devserver {

namespace {

// The whole text must be the number: from_chars stops at the first character that does not fit,
// and p != end then refuses "12a". For an unsigned type it takes no sign and no leading space, and
// a value above 64 bits comes back as an error, not wrapped round.
std::optional<std::uint64_t> ParseU64(std::string_view text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return v;
}

// Without a directory it makes up a manifest and cannot fail, so callers need no special case for
// that. `error` may be null; it is written only when std::nullopt is returned.
std::optional<base::Json> ReadManifest(const std::filesystem::path& dir, std::string* error) {
    if (dir.empty()) {
        base::Json j = base::Json::object();
        j["resversion"] = 1;
        j["MIN"] = 0;
        j["URL"] = "";
        j["resources"] = base::Json::array();
        return j;
    }
    auto text = base::ReadAllText(dir / "update.json");
    if (!text.IsOk()) {
        if (error) *error = "cannot read " + (dir / "update.json").string() + ": " + text.Error();
        return std::nullopt;
    }
    auto parsed = base::ParseJson(text.Value());
    if (!parsed || !parsed.value.is_object()) {
        if (error) *error = "update.json is not a JSON object: " + parsed.error;
        return std::nullopt;
    }
    return parsed.value;
}

// Expects lower-case hex, as HexLower gives: "09af" becomes "1ab0". No digit maps to itself, so
// the result differs from the real checksum in every place.
std::string FlipMd5(std::string md5) {
    // A well-formed checksum of some other file: every digit moved one place on.
    for (char& c : md5) c = c == 'f' ? '0' : (c == '9' ? 'a' : static_cast<char>(c + 1));
    return md5;
}

}  // namespace

void UpdateContent::SetDirectory(std::filesystem::path dir) {
    std::lock_guard lock(mutex_);
    dir_ = std::move(dir);
}

std::filesystem::path UpdateContent::Directory() const {
    // Returns a copy, so the caller can go on using the path after the lock is released even if
    // SetDirectory runs meanwhile.
    std::lock_guard lock(mutex_);
    return dir_;
}

// Has no way to report failure: with an unreadable update.json the text in `error` is dropped and
// the answer falls back to "MIN" 0 and an empty "URL".
std::string UpdateContent::ClientVersionAnswer(const DevFaults& faults) const {
    std::string error;
    const auto manifest = ReadManifest(Directory(), &error);
    base::Json answer = base::Json::object();
    const int minOverride = faults.minClient.load();
    switch (static_cast<ClientVersionKind>(faults.clientVersionAnswer.load())) {
        case ClientVersionKind::Garbage:
            return "<html>not a version</html>";
        case ClientVersionKind::NoMin:
            answer["URL"] = manifest ? manifest->value("URL", "") : "";
            return base::DumpJson(answer);
        case ClientVersionKind::MinAsText:
        case ClientVersionKind::Normal:
            break;
    }
    // A negative override means none is set, so 0 can be forced too. Otherwise the manifest's
    // "MIN" counts, and 0 if it has none.
    const int min = minOverride >= 0 ? minOverride : (manifest ? manifest->value("MIN", 0) : 0);
    if (static_cast<ClientVersionKind>(faults.clientVersionAnswer.load()) ==
        ClientVersionKind::MinAsText)
        answer["MIN"] = std::to_string(min);
    else
        answer["MIN"] = min;
    answer["URL"] = manifest ? manifest->value("URL", "") : "";
    return base::DumpJson(answer);
}

std::optional<std::string> UpdateContent::QueryAnswer(int clientResVersion, const std::string& host,
                                                      const DevFaults& faults,
                                                      std::string* error) const {
    const auto kind = static_cast<UpdateAnswerKind>(faults.updateAnswer.load());
    // The two garbage answers come before the manifest is read, so they work whatever state the
    // content directory is in.
    if (kind == UpdateAnswerKind::Garbage) return std::string("<html>502 Bad Gateway</html>");
    if (kind == UpdateAnswerKind::HugeGarbage) {
        std::string body = "<html>";
        // hugeBytes is the length of the whole body, the six characters of "<html>" included: 1000
        // gives the tag and 994 times 'x'.
        body.resize(static_cast<std::size_t>(faults.hugeBytes.load()), 'x');
        return body;
    }
    const std::filesystem::path dir = Directory();
    const auto manifest = ReadManifest(dir, error);
    if (!manifest) return std::nullopt;
    const int current = manifest->value("resversion", 1);
    base::Json resources = base::Json::array();
    // With "resversion" 2, a client at 1 gets the list and a client at 2 an empty array, unless
    // listWhenCurrent asks for the list regardless.
    if ((clientResVersion < current || faults.listWhenCurrent) && manifest->contains("resources") &&
        (*manifest)["resources"].is_array()) {
        for (const base::Json& entry : (*manifest)["resources"]) {
            // An entry without a usable "file" is passed over, whereas a well-formed entry whose
            // file is not there fails the whole answer below.
            if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string())
                continue;
            // With "from" 1, a client at 0 is skipped here and a client at 1 gets the package.
            if (entry.contains("from") && entry["from"].is_number_integer() &&
                entry["from"].get<int>() > clientResVersion)
                continue;
            const std::string file = entry["file"].get<std::string>();
            const auto path = PackagePath(file);
            if (!path) {
                if (error)
                    *error = "update.json lists " + file + ", which is not in " + dir.string();
                return std::nullopt;
            }
            auto digest = base::Md5::ComputeFile(*path);
            if (!digest.IsOk()) {
                if (error) *error = "cannot hash " + path->string() + ": " + digest.Error();
                return std::nullopt;
            }
            std::error_code ec;
            const auto size = std::filesystem::file_size(*path, ec);
            std::string md5 = base::Md5::HexLower(digest.Value());
            switch (static_cast<Md5Kind>(faults.md5Kind.load())) {
                case Md5Kind::Normal:
                    break;
                case Md5Kind::Wrong:
                    md5 = FlipMd5(md5);
                    break;
                case Md5Kind::Upper:
                    md5 = base::Md5::HexUpper(digest.Value());
                    break;
            }
            base::Json item = base::Json::object();
            item["file"] = file;
            item["size"] = static_cast<std::int64_t>(size);
            item["md5"] = md5;
            resources.push_back(std::move(item));
        }
    }
    // The broken answers keep everything else proper, so a client test sees one fault at a time.
    if (kind == UpdateAnswerKind::NegativeSize || kind == UpdateAnswerKind::EscapingName ||
        kind == UpdateAnswerKind::AbsoluteName) {
        // Goes after the real packages and is wrong in one respect only: NegativeSize keeps the
        // plain name "bad.zip" with size -1, and the two name faults keep the size 10.
        base::Json item = base::Json::object();
        item["file"] = kind == UpdateAnswerKind::EscapingName
                           ? "../x"
                           : (kind == UpdateAnswerKind::AbsoluteName ? "/etc/x" : "bad.zip");
        item["size"] = kind == UpdateAnswerKind::NegativeSize ? -1 : 10;
        item["md5"] = "00000000000000000000000000000000";
        resources.push_back(std::move(item));
    }
    base::Json answer = base::Json::object();
    if (kind != UpdateAnswerKind::NoHost) answer["host"] = host;
    if (kind != UpdateAnswerKind::NoCurrent) {
        base::Json cur = base::Json::object();
        cur["resversion"] = current;
        answer["current"] = std::move(cur);
    }
    if (kind != UpdateAnswerKind::NoResources) answer["resources"] = std::move(resources);
    return base::DumpJson(answer);
}

std::optional<std::filesystem::path> UpdateContent::PackagePath(std::string_view name) const {
    // Refusing both separators and the dot names keeps dir / name directly inside the directory.
    // The manifest itself is not offered as a package.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name == "update.json")
        return std::nullopt;
    const std::filesystem::path dir = Directory();
    if (dir.empty()) return std::nullopt;
    std::filesystem::path path = dir / std::string(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

// "bytes=100-199" gives first 100 and last 199, and "bytes=100-" leaves last empty. "bytes=-500"
// fails because the text before the dash is empty, and "bytes=5-4" because it runs backwards. The
// file's size is unknown here, so a range past its end is for the caller to deal with.
std::optional<UpdateContent::ByteRange> UpdateContent::ParseRange(std::string_view header) {
    constexpr std::string_view prefix = "bytes=";
    if (header.substr(0, prefix.size()) != prefix) return std::nullopt;
    header.remove_prefix(prefix.size());
    const auto dash = header.find('-');
    if (dash == std::string_view::npos || header.find(',') != std::string_view::npos)
        return std::nullopt;
    const auto first = ParseU64(header.substr(0, dash));
    if (!first) return std::nullopt;
    ByteRange r;
    r.first = *first;
    const std::string_view rest = header.substr(dash + 1);
    if (!rest.empty()) {
        r.last = ParseU64(rest);
        if (!r.last || *r.last < r.first) return std::nullopt;
    }
    return r;
}

}  // namespace devserver
