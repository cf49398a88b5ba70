/*
 * Keeps undelivered error records in one JSON file, an object with a "reports" array, between
 * runs. Load checks the file strictly and moves a damaged one aside, so the caller gets either
 * well-formed reports or an empty list. Save replaces the whole content each time. Both put the
 * oldest first and cut from the front when there are more than kMaxReports.
 */
#include "diagnostics/crash_store.h"

#include <system_error>

#include "base/files.h"
#include "engine/log.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// All five fields must be present as strings; additional ones are accepted.
bool IsReportBody(const base::Json& body) {
    if (!body.is_object()) return false;
    for (const char* key : {"game", "version", "error", "server", "userid"}) {
        auto it = body.find(key);
        if (it == body.end() || !it->is_string()) return false;
    }
    return true;
}

// Renaming keeps the damaged content for inspection and clears the path, so the next Load does not
// stumble over it again.
void SetAside(const fs::path& file, const std::string& why) {
    std::error_code ec;
    fs::path aside = file;
    aside += CrashStore::kDamagedSuffix;
    fs::rename(file, aside, ec);
    engine::Log::Warning("Crash log store " + file.string() + " is damaged (" + why +
                         "); set aside as " + aside.filename().string() + ", starting empty");
}

}  // namespace

std::vector<CrashStore::Report> CrashStore::Load() const {
    std::vector<Report> reports;
    const fs::path file = File();
    std::error_code ec;
    // No file is the normal case when nothing was left unsent, so there is no warning.
    if (!fs::is_regular_file(file, ec)) return reports;
    // Checked before reading, so an oversized file is not pulled into memory.
    if (fs::file_size(file, ec) > kMaxFileBytes) {
        SetAside(file, "too big");
        return reports;
    }
    auto text = base::ReadAllText(file);
    // A failed read does not prove damage, so the file stays where it is.
    if (!text) {
        engine::Log::Warning("Crash log store cannot be read: " + text.Error());
        return reports;
    }
    auto parsed =
        base::ParseJson(*text, base::JsonLimits{.maxDepth = 8, .maxBytes = kMaxFileBytes});
    if (!parsed) {
        SetAside(file, parsed.error);
        return reports;
    }
    const base::Json& root = parsed.value;
    // find is meant for objects; for any other root, end() stands in and the test below rejects
    // it.
    auto list = root.is_object() ? root.find("reports") : root.end();
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        SetAside(file, "no report list");
        return reports;
    }
    for (const base::Json& entry : *list) {
        if (!entry.is_object() || !entry.contains("body") || !IsReportBody(entry["body"])) {
            // One bad entry discards the entire list, including the reports already read.
            SetAside(file, "a report without its fields");
            return {};
        }
        Report r;
        r.body = entry["body"];
        if (auto crash = entry.find("crash"); crash != entry.end() && crash->is_string())
            r.crashFile = crash->get<std::string>();
        reports.push_back(std::move(r));
    }
    if (reports.size() > kMaxReports)
        reports.erase(reports.begin(),
                      reports.begin() + static_cast<std::ptrdiff_t>(reports.size() - kMaxReports));
    return reports;
}

bool CrashStore::Save(const std::vector<Report>& reports, std::size_t* dropped) const {
    const std::size_t skip = reports.size() > kMaxReports ? reports.size() - kMaxReports : 0;
    if (dropped) *dropped = skip;
    std::error_code ec;
    // True when there is nothing to keep: the file is removed, and one that was already absent
    // also counts as success.
    if (reports.size() == skip) {
        fs::remove(File(), ec);
        return !ec;
    }
    if (auto made = base::EnsureDir(dir_); !made) {
        engine::Log::Warning("Crash log store cannot be kept: " + made.Error());
        return false;
    }
    base::Json list = base::Json::array();
    for (std::size_t i = skip; i < reports.size(); ++i) {
        base::Json entry = base::Json::object();
        entry["body"] = reports[i].body;
        if (!reports[i].crashFile.empty()) entry["crash"] = reports[i].crashFile;
        list.push_back(std::move(entry));
    }
    base::Json root = base::Json::object();
    root["reports"] = std::move(list);
    if (auto written = base::WriteAtomic(File(), base::DumpJson(root)); !written) {
        engine::Log::Warning("Crash log store cannot be written: " + written.Error());
        return false;
    }
    return true;
}

}  // namespace shell
