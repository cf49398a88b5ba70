#include "engine/asset_bundle_manifest.h"

#include <algorithm>
#include <functional>

#include "engine/asset_json.h"

namespace engine {

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    if (!isValid) return out;
    for (std::size_t i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

std::optional<Hash128> Hash128::Parse(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Hash128 h;
    for (std::size_t i = 0; i < 16; ++i) {
        int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        h.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    h.isValid = true;
    return h;
}

base::Result<std::unique_ptr<AssetBundleManifest>> AssetBundleManifest::Parse(
    std::string_view text, const std::string& source, std::string* cycleError) {
    base::Json json;
    std::string error;
    if (!AssetJson::ParseText(text, source, json, error))
        return base::Result<std::unique_ptr<AssetBundleManifest>>::Fail(error);
    return FromJson(json, source, cycleError);
}

base::Result<std::unique_ptr<AssetBundleManifest>> AssetBundleManifest::FromJson(
    const base::Json& json, const std::string& source, std::string* cycleError) {
    using R = base::Result<std::unique_ptr<AssetBundleManifest>>;
    std::string error;
    if (!AssetJson::CheckKeys(json, {"format", "bundles"}, source, error)) return R::Fail(error);
    if (!json.contains("bundles") || !json["bundles"].is_array())
        return R::Fail(source + ": bundles: expected an array");
    auto m = std::make_unique<AssetBundleManifest>();
    const auto& list = json["bundles"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = source + ": bundles[" + std::to_string(i) + "]";
        const auto& b = list[i];
        if (!AssetJson::CheckKeys(b, {"name", "hash", "dependencies"}, where, error))
            return R::Fail(error);
        Entry e;
        if (!b.contains("name") || !AssetJson::String(b["name"], where + ".name", e.name, error) ||
            e.name.empty())
            return R::Fail(error.empty() ? where + ".name: expected a non-empty string" : error);
        if (m->Contains(e.name))
            return R::Fail(where + ".name: bundle \"" + e.name + "\" is listed twice");
        if (b.contains("hash")) {
            std::string hex;
            if (!AssetJson::String(b["hash"], where + ".hash", hex, error)) return R::Fail(error);
            auto h = Hash128::Parse(hex);
            if (!h) return R::Fail(where + ".hash: expected 32 hexadecimal digits");
            e.hash = *h;
        }
        if (b.contains("dependencies")) {
            const auto& d = b["dependencies"];
            if (!d.is_array())
                return R::Fail(where + ".dependencies: expected an array of strings");
            for (const auto& dep : d) {
                if (!dep.is_string() || dep.get<std::string>().empty())
                    return R::Fail(where + ".dependencies: expected an array of strings");
                std::string name = dep.get<std::string>();
                if (name == e.name)
                    return R::Fail(where + ".dependencies: the bundle depends on itself");
                bool seen = false;
                for (const auto& x : e.dependencies) seen = seen || x == name;
                if (!seen) e.dependencies.push_back(std::move(name));
            }
        }
        m->Add(std::move(e));
    }
    std::string cycles = m->BreakCycles(source);
    if (cycleError) *cycleError = cycles;
    return m;
}

base::Json AssetBundleManifest::ToJson() const {
    base::Json list = base::Json::array();
    for (const auto& e : entries_) {
        base::Json b = base::Json::object();
        b["name"] = e.name;
        if (e.hash.isValid) b["hash"] = e.hash.ToString();
        b["dependencies"] = e.dependencies;
        list.push_back(std::move(b));
    }
    base::Json out = base::Json::object();
    out["format"] = 1;
    out["bundles"] = std::move(list);
    return out;
}

void AssetBundleManifest::Add(Entry entry) {
    if (auto it = byName_.find(entry.name); it != byName_.end()) {
        entries_[it->second] = std::move(entry);
        return;
    }
    byName_.emplace(entry.name, entries_.size());
    entries_.push_back(std::move(entry));
}

std::string AssetBundleManifest::BreakCycles(const std::string& source) {
    // Depth-first walk in manifest order; an edge to a bundle still on the walk's path closes a
    // cycle and is dropped.
    enum class Mark { None, OnPath, Done };
    std::vector<Mark> marks(entries_.size(), Mark::None);
    std::vector<std::string> path;
    std::string report;
    std::function<void(std::size_t)> visit = [&](std::size_t i) {
        marks[i] = Mark::OnPath;
        path.push_back(entries_[i].name);
        auto& deps = entries_[i].dependencies;
        for (std::size_t d = 0; d < deps.size();) {
            auto it = byName_.find(deps[d]);
            if (it == byName_.end()) {
                ++d;
                continue;
            }
            if (marks[it->second] == Mark::OnPath) {
                std::string cycle;
                bool in = false;
                for (const auto& p : path) {
                    in = in || p == deps[d];
                    if (in) cycle += p + " -> ";
                }
                cycle += deps[d];
                report += (report.empty() ? "" : "; ") + cycle;
                deps.erase(deps.begin() + static_cast<std::ptrdiff_t>(d));
                continue;
            }
            if (marks[it->second] == Mark::None) visit(it->second);
            ++d;
        }
        path.pop_back();
        marks[i] = Mark::Done;
    };
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (marks[i] == Mark::None) visit(i);
    if (report.empty()) return {};
    return source + ": dependency cycle " + report + " (the closing dependency is ignored)";
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view bundle) const {
    auto it = byName_.find(bundle);
    return it == byName_.end() ? nullptr : &entries_[it->second];
}

bool AssetBundleManifest::Contains(std::string_view bundle) const {
    return Find(bundle) != nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    std::vector<std::string> seen{std::string(bundle)};
    std::function<void(const std::string&)> walk = [&](const std::string& name) {
        const Entry* e = Find(name);
        if (!e) return;
        for (const auto& d : e->dependencies) {
            if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
            seen.push_back(d);
            walk(d);
            out.push_back(d);
        }
    };
    walk(std::string(bundle));
    return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->hash : Hash128{};
}

}  // namespace engine
