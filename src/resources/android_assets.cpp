/*
 * Maps a relative path to the name of a real package entry, and answers questions about existence,
 * size and content through that name. Each query resolves the path anew and nothing is cached, so
 * a miss on the exact name costs a directory walk or a listing of the archive. Failures come back
 * as an empty optional, false or 0.
 */
#include "resources/android_assets.h"

#include "base/files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "engine/app.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char matters: std::tolower is undefined for negative values, which bytes above
    // 127 can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A directory package: walks the parts, taking the first directory entry whose name matches
// without regard to case where the exact name is missing.
std::optional<std::string> FindInDirectory(const fs::path& root,
                                           const std::vector<std::string>& parts) {
    fs::path at = root;
    std::string entry;
    // With an error code the filesystem calls report trouble here instead of throwing, and a check
    // that fails counts as not found.
    std::error_code ec;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        fs::path exact = at / parts[i];
        std::string name;
        if (fs::exists(exact, ec)) {
            // The choice at each level is final: a later miss does not come back to try another
            // spelling.
            name = parts[i];
        } else {
            std::vector<std::string> matches;
            for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
                std::string n = it->path().filename().string();
                if (EqualsNoCase(n, parts[i])) matches.push_back(std::move(n));
            }
            if (matches.empty()) return std::nullopt;
            std::sort(matches.begin(), matches.end());  // the same pick on every run
            name = matches.front();
        }
        at /= name;
        entry += (entry.empty() ? "" : "/") + name;
        // A file in the middle of the path ends the search, since nothing can lie below it.
        if (!last && !fs::is_directory(at, ec)) return std::nullopt;
    }
    if (!fs::is_regular_file(at, ec)) return std::nullopt;
    return entry;
}

}  // namespace

std::optional<std::string> AndroidAssets::ResolveEntry(std::string_view path) {
    engine::App* app = engine::App::Current();
    if (app == nullptr) return std::nullopt;
    auto parts = base::SplitRelativePath(path);
    if (!parts || parts->empty()) return std::nullopt;
    std::string entry = engine::Package::kAssetsDir;
    for (const auto& p : *parts) entry += "/" + p;

    const engine::Package& package = app->Package();
    if (package.FileSize(entry)) return entry;

    if (!package.IsArchive()) {
        // The assets directory goes through the same matching, so its own name may differ in case
        // too.
        std::vector<std::string> all{engine::Package::kAssetsDir};
        all.insert(all.end(), parts->begin(), parts->end());
        return FindInDirectory(package.Root(), all);
    }
    const std::string wanted = Lower(entry);
    for (const std::string& e : package.List(engine::Package::kAssetsDir, true)) {
        // The entry is returned as the archive spells it, since the later read needs that name.
        // The size test spares lowering names that cannot match.
        if (e.size() == wanted.size() && Lower(e) == wanted) return e;
    }
    return std::nullopt;
}

bool AndroidAssets::FileExists(std::string_view path) {
    return ResolveEntry(path).has_value();
}

std::int64_t AndroidAssets::GetFileSize(std::string_view path) {
    auto entry = ResolveEntry(path);
    if (!entry) return 0;
    // Current() is not null here, because ResolveEntry gives no entry without an App.
    auto size = engine::App::Current()->Package().FileSize(*entry);
    // An empty file also gives 0; FileExists tells the two apart.
    return size ? static_cast<std::int64_t>(*size) : 0;
}

std::optional<base::Bytes> AndroidAssets::ReadAllBytes(std::string_view path) {
    auto entry = ResolveEntry(path);
    if (!entry) return std::nullopt;
    return engine::App::Current()->Package().ReadFile(*entry);
}

}  // namespace shell
