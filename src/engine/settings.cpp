/*
 * Holds typed values in a map guarded by one mutex and moves them between memory and a JSON file.
 * Load resets the state, clears leftovers and parses the file; on a bad file it calls MoveAside,
 * which decides whether later saves may touch that path. Setters mark the store dirty, and Save
 * writes only when it is. Helpers that run under the lock do not take it themselves, since
 * std::mutex cannot be locked twice by one thread.
 */
#include "engine/settings.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kFormat = 1;

// Local time to the second, as in "20240131-235959". Two calls within one second give the same
// text, so MoveAside adds a number when the name is taken.
std::string TimestampForName() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// JSON has no literal for NaN or the infinities, so they travel as strings. FloatFromJson must
// accept exactly these spellings.
base::Json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

std::optional<float> FloatFromJson(const base::Json& j) {
    if (j.is_number()) {
        double d = j.get<double>();
        // Casting a finite double beyond the float range is undefined behaviour, so 1e39 is
        // refused here, and Parse then rejects the store.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return std::nullopt;
        return static_cast<float>(d);
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

}  // namespace

Settings::Settings(fs::path file) : file_(std::move(file)) {}

bool Settings::Parse(std::string_view text, std::map<std::string, Value, std::less<>>& out,
                     std::string& reason) {
    auto parsed = base::ParseJson(text, base::JsonLimits{.maxDepth = 8, .maxBytes = 64u << 20});
    if (!parsed) {
        reason = parsed.error;
        return false;
    }
    const base::Json& doc = parsed.value;
    if (!doc.is_object()) {
        reason = "the top level is not an object";
        return false;
    }
    auto format = doc.find("format");
    // A format written as 1.0 is a floating-point number to the parser and is refused too.
    if (format == doc.end() || !format->is_number_integer() ||
        format->get<long long>() != kFormat) {
        reason = "unknown format (expected \"format\": 1)";
        return false;
    }
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        reason = "\"values\" is missing or not an object";
        return false;
    }
    std::map<std::string, Value, std::less<>> result;
    for (const auto& [key, entry] : values->items()) {
        // Each entry names its type through its only key, as in "volume": {"float": 0.5}.
        if (!entry.is_object() || entry.size() != 1) {
            reason = "entry " + base::JsonQuote(key) + " is not a one-member object";
            return false;
        }
        auto member = entry.begin();
        const std::string& type = member.key();
        const base::Json& v = member.value();
        if (type == "int" && v.is_number_integer()) {
            // Unsigned numbers are compared as unsigned: 18446744073709551615 read as long long
            // would become -1 and pass for a valid int.
            bool fits = v.is_number_unsigned()
                            ? v.get<unsigned long long>() <=
                                  static_cast<unsigned long long>(std::numeric_limits<int>::max())
                            : (v.get<long long>() >= std::numeric_limits<int>::min() &&
                               v.get<long long>() <= std::numeric_limits<int>::max());
            if (!fits) {
                reason = "entry " + base::JsonQuote(key) + " is out of the int range";
                return false;
            }
            result.emplace(key, static_cast<int>(v.get<long long>()));
        } else if (type == "float" && FloatFromJson(v)) {
            result.emplace(key, *FloatFromJson(v));
        } else if (type == "string" && v.is_string()) {
            result.emplace(key, v.get<std::string>());
        } else {
            reason = "entry " + base::JsonQuote(key) + " has an unknown type or a wrong value";
            return false;
        }
    }
    // Reached only when every entry was good; one bad entry rejects the whole text, so a store is
    // never half loaded.
    out = std::move(result);
    return true;
}

// Drops unsaved changes and starts from an empty map. After a bad file the store is empty but not
// dirty, so Save leaves the path alone until a value changes.
bool Settings::Load() {
    std::string warning;
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        values_.clear();
        dirty_ = false;
        readOnly_ = false;
        corruptCopy_.clear();
        if (file_.empty()) return true;
        RemoveStaleTemporaries();
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link is not taken for a missing
        // file. A status error other than "not found" falls through to the read, which supplies
        // the reason.
        if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) return true;
        auto text = base::ReadAllText(file_);
        std::string reason;
        if (!text) {
            reason = text.Error();
        } else if (Parse(*text, values_, reason)) {
            return true;
        }
        ok = false;
        MoveAside(reason);
        if (!corruptCopy_.empty()) {
            warning = "Settings store " + file_.string() + " is unreadable (" + reason +
                      "); kept it as " + corruptCopy_.string() + " and started with empty settings";
        } else {
            warning = "Settings store " + file_.string() + " is unreadable (" + reason +
                      ") and could not be kept aside; settings will not be saved this run";
        }
    }
    // Logged outside the locked scope: a log handler that read a setting would otherwise deadlock.
    Log::Warning(warning);
    return ok;
}

// Expects mutex_ to be held. Ends in one of two states: corruptCopy_ names the kept file, or
// readOnly_ is set and Save refuses to write.
void Settings::MoveAside(const std::string& reason) {
    std::string base = file_.string() + ".corrupt-" + TimestampForName();
    fs::path target = base;
    std::error_code ec;
    // A rename would replace an existing file, so taken names are skipped: the plain name first,
    // then "-2", "-3" and so on.
    for (int n = 2; n < 1000 && fs::symlink_status(target, ec).type() != fs::file_type::not_found;
         ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file_, target, ec);
    if (!ec) {
        corruptCopy_ = target;
        return;
    }
    // Renaming can fail where copying works (a store on a read-only bind mount, say); the
    // original then stays where it is and the copy is the safety net.
    fs::copy(file_, target, fs::copy_options::recursive, ec);
    if (!ec) {
        corruptCopy_ = target;
        return;
    }
    readOnly_ = true;
}

void Settings::RemoveStaleTemporaries() const {
    // A crash between writing and renaming leaves "<file>.tmp-<pid>-<n>" behind; the old store
    // is intact, so the leftover is removed once its writer is gone.
    std::error_code ec;
    // A bare file name has an empty parent path, which the iterator cannot open, hence the "."
    // below.
    fs::path dir = file_.parent_path();
    std::string prefix = file_.filename().string() + ".tmp-";
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // For "settings.json.tmp-4242-1" this reads 4242, stopping at the dash. Without digits it
        // gives 0, and the file is removed.
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 delivers nothing and only tests that the process exists. The pid > 0 test comes
        // first because kill treats 0 and negative numbers as process groups. A file under our own
        // pid is removed as well: Save writes under the mutex that Load now holds, so this store
        // has no write in progress.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 && pid != ::getpid()) continue;
        std::error_code rmEc;
        fs::remove(it->path(), rmEc);
    }
}

// A value of another type is not converted: a key set to 2.0f answers the default here. The map's
// transparent comparison looks the key up without building a std::string.
int Settings::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

// Returns a copy, because a reference into the map could be changed by another thread once the
// lock is gone.
std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(defaultValue);
}

// Marks the store dirty even when the value is the same as before.
void Settings::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(value));
    dirty_ = true;
}

void Settings::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(value));
    dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    dirty_ = true;
}

bool Settings::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

// Deleting an absent key leaves the dirty flag alone, so it causes no disk write.
void Settings::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Settings::DeleteAll() {
    std::lock_guard lock(mutex_);
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Settings::Dirty() const {
    std::lock_guard lock(mutex_);
    return dirty_;
}

std::size_t Settings::Count() const {
    std::lock_guard lock(mutex_);
    return values_.size();
}

// The caller must hold mutex_. The map is sorted by key, so equal contents give equal text.
std::string Settings::SerializeLocked() const {
    // Written by hand, one entry per line: building a JSON document first costs more than
    // the disk write for stores of a thousand keys.
    auto quote = [](const std::string& text) {
        // The replace handler turns invalid UTF-8 into the replacement character. The default
        // handler would throw, and one bad string would then stop the whole save.
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string out = "{\n  \"format\": " + std::to_string(kFormat) + ",\n  \"values\": {";
    bool first = true;
    char num[64];
    for (const auto& [key, value] : values_) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += quote(key);
        if (auto* i = std::get_if<int>(&value)) {
            auto r = std::to_chars(num, num + sizeof num, *i);
            out += ": {\"int\": ";
            out.append(num, r.ptr);
        } else if (auto* f = std::get_if<float>(&value)) {
            out += ": {\"float\": ";
            if (std::isfinite(*f)) {
                // The shortest text that reads back as the same double: 0.1f becomes
                // 0.10000000149011612, which casts back to exactly 0.1f. 64 characters are ample
                // for this form.
                auto r = std::to_chars(num, num + sizeof num, static_cast<double>(*f));
                std::string_view text(num, static_cast<std::size_t>(r.ptr - num));
                out += text;
                // "-0" would read back as the integer 0 and lose its sign.
                if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
            } else {
                // Not finite, so FloatToJson returned one of its strings and the get cannot fail
                // on the type.
                out += quote(FloatToJson(*f).get<std::string>());
            }
        } else {
            out += ": {\"string\": ";
            out += quote(std::get<std::string>(value));
        }
        out += '}';
    }
    // An empty store closes the brace at once, giving "values": {}.
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

std::string Settings::Serialize() const {
    std::lock_guard lock(mutex_);
    return SerializeLocked();
}

// The lock is held through the disk write, so no setter can slip in between serializing and
// clearing dirty_ and have its change forgotten.
bool Settings::Save() {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (file_.empty()) {
            dirty_ = false;
            return true;
        }
        // Tested before the dirty flag, so a store that may not be written reports failure even
        // when nothing has changed.
        if (readOnly_) {
            error = "Settings store " + file_.string() +
                    " was not saved: its unreadable old copy could not be kept aside";
        } else if (!dirty_) {
            return true;
        } else {
            auto status = base::EnsureDir(file_.parent_path());
            if (status) status = base::WriteAtomic(file_, SerializeLocked());
            if (status) {
                // Cleared only after a successful write; after a failure the next Save tries
                // again.
                dirty_ = false;
                return true;
            }
            error = "Settings store " + file_.string() + " was not saved: " + status.Error();
        }
    }
    Log::Error(error);
    return false;
}

}  // namespace engine
