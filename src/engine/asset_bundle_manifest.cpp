/*
 * Holds the bundle list as a vector in manifest order plus a map from name to index, and answers
 * dependency and hash queries from the two. Parse turns text into JSON and hands it to FromJson,
 * which validates each entry, adds it, and only then breaks cycles and measures the longest chain.
 * That order matters, because an entry may depend on one listed after it and the chain length is
 * only meaningful without cycles. The graph walks keep explicit stacks instead of recursing.
 */
#include "engine/asset_bundle_manifest.h"

#include <algorithm>
#include <unordered_set>

#include "engine/asset_json.h"

namespace engine {

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    // The flag decides, not the bytes: an invalid hash prints as zeros whatever it holds.
    if (!isValid) return out;
    for (std::size_t i = 0; i < 16; ++i) {
        // The high half of the byte comes first, so 0xA5 becomes "a5".
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

std::optional<Hash128> Hash128::Parse(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    // Returns the digit's value, or -1 for any other character, which the loop below turns into a
    // failed parse.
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
        // "7f" gives 7 * 16 + 15 = 127.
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
        // Every earlier failure has returned, so error is still empty when the name is missing or
        // blank; only a value of the wrong type fills it.
        if (!b.contains("name") || !AssetJson::String(b["name"], where + ".name", e.name, error) ||
            e.name.empty())
            return R::Fail(error.empty() ? where + ".name: expected a non-empty string" : error);
        // Add would silently replace the earlier entry, so a repeated name has to be caught before
        // it gets there.
        if (m->Contains(e.name))
            return R::Fail(where + ".name: bundle " + base::JsonQuote(e.name) + " is listed twice");
        // Without a hash the entry keeps a default Hash128, which is invalid, and ToJson then
        // leaves the key out.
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
            std::unordered_set<std::string> listed;
            for (const auto& dep : d) {
                if (!dep.is_string() || dep.get<std::string>().empty())
                    return R::Fail(where + ".dependencies: expected an array of strings");
                std::string name = dep.get<std::string>();
                if (name == e.name)
                    return R::Fail(where + ".dependencies: the bundle depends on itself");
                // A repeated dependency keeps its first position: "a", "b", "a" becomes "a", "b".
                // The set stores its own copy, so moving name afterwards is fine.
                if (listed.insert(name).second) e.dependencies.push_back(std::move(name));
            }
        }
        m->Add(std::move(e));
    }
    // Runs once all entries are in, since an edge can only be followed when its target is in
    // byName_. It must come before LongestChain, which skips edges back onto its own walk.
    std::string cycles = m->BreakCycles(source);
    // A chain of exactly kMaxDependencyDepth bundles passes; one more fails the whole manifest.
    if (const std::size_t chain = m->LongestChain(); chain > kMaxDependencyDepth)
        return R::Fail(source + ": bundles: a dependency chain of " + std::to_string(chain) +
                       " bundles is longer than the " + std::to_string(kMaxDependencyDepth) +
                       " allowed");
    // Written on success only, and set to empty when there is no cycle, so an old message in the
    // caller's string does not survive.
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
        // Replacing in place keeps the bundle's position and its index in byName_.
        entries_[it->second] = std::move(entry);
        return;
    }
    // The size before push_back is the new entry's index, and the name is copied into the map
    // before the entry is moved.
    byName_.emplace(entry.name, entries_.size());
    entries_.push_back(std::move(entry));
}

// Changes entries_ by removing the closing dependencies, and returns one line describing them, or
// an empty string when nothing was removed.
std::string AssetBundleManifest::BreakCycles(const std::string& source) {
    // Depth-first walk in manifest order; an edge to a bundle still on the walk's path closes a
    // cycle and is dropped. The walk keeps its own stack, so a chain of any length cannot
    // overflow the thread's, and the report names the first cycles only, so a manifest full of
    // them cannot make a line of gigabytes.
    enum class Mark { None, OnPath, Done };
    constexpr std::size_t kMaxReport = 2048;
    std::vector<Mark> marks(entries_.size(), Mark::None);
    std::vector<std::size_t> onPathAt(entries_.size(), 0);  // position in `path` while OnPath
    struct Frame {
        std::size_t node;
        std::size_t next = 0;  // the next dependency to look at
    };
    std::vector<Frame> path;
    std::string report;
    std::size_t unreported = 0;
    auto enter = [&](std::size_t i) {
        marks[i] = Mark::OnPath;
        // The path's size before the push is the node's position, which later tells where a cycle
        // through it begins.
        onPathAt[i] = path.size();
        path.push_back({i});
    };
    for (std::size_t root = 0; root < entries_.size(); ++root) {
        if (marks[root] != Mark::None) continue;
        enter(root);
        while (!path.empty()) {
            Frame& top = path.back();
            auto& deps = entries_[top.node].dependencies;
            if (top.next >= deps.size()) {
                marks[top.node] = Mark::Done;
                path.pop_back();
                continue;
            }
            auto it = byName_.find(deps[top.next]);
            // An unknown name is skipped but stays in the list. A finished bundle has had
            // everything below it walked, so it cannot lead back onto the path.
            if (it == byName_.end() || marks[it->second] == Mark::Done) {
                ++top.next;
                continue;
            }
            // With a -> b -> c -> a, the walk from a has a, b and c on the path when c's edge
            // reaches a again. That edge is dropped and the report reads "a -> b -> c -> a".
            if (marks[it->second] == Mark::OnPath) {
                // The limit is tested before a cycle is appended, so the last one is written whole
                // and the text may run past kMaxReport by that much.
                if (report.size() < kMaxReport) {
                    // A long cycle shows its first and last bundles.
                    const std::size_t from = onPathAt[it->second], length = path.size() - from;
                    std::string cycle;
                    for (std::size_t k = from; k < path.size(); ++k) {
                        // For a cycle of 10 bundles the first four are printed, then "(4 more)".
                        // Setting k to size - 3 lets the loop's increment land on size - 2, so the
                        // last two follow.
                        if (length > 8 && k == from + 4) {
                            cycle += "... (" + std::to_string(length - 6) + " more) -> ";
                            k = path.size() - 3;
                            continue;
                        }
                        cycle += entries_[path[k].node].name + " -> ";
                    }
                    cycle += deps[top.next];
                    report += (report.empty() ? "" : "; ") + cycle;
                } else {
                    ++unreported;
                }
                // next is not advanced, because the erase slides the following dependency into
                // this index.
                deps.erase(deps.begin() + static_cast<std::ptrdiff_t>(top.next));
                continue;
            }
            // Must come before enter, whose push_back can reallocate path and leave top dangling.
            ++top.next;
            enter(it->second);
        }
    }
    // The first cycle is always written out, so an empty report means that none was found.
    if (report.empty()) return {};
    if (unreported > 0) report += "; and " + std::to_string(unreported) + " more";
    return source + ": dependency cycle " + report + " (the closing dependency is ignored)";
}

// If a depends on b and c, and b depends on c, then c gets 1, b gets 2 and a gets 3, so the result
// is 3. An empty manifest gives 0.
std::size_t AssetBundleManifest::LongestChain() const {
    // Post-order walk with a stack of its own; a bundle's chain is one more than its longest
    // dependency's. Edges back onto the walk (none after BreakCycles) are ignored.
    std::vector<std::size_t> chain(entries_.size(), 0);  // 0: not walked yet
    std::vector<bool> open(entries_.size(), false);
    struct Frame {
        std::size_t node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    std::size_t longest = 0;
    for (std::size_t root = 0; root < entries_.size(); ++root) {
        // A finished bundle has a chain of at least 1, so 0 can stand for one not walked yet.
        if (chain[root] != 0) continue;
        open[root] = true;
        stack.push_back({root});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto& deps = entries_[top.node].dependencies;
            if (top.next < deps.size()) {
                // next advances before the push below, which may invalidate top. deps refers into
                // entries_, not the stack, and stays valid.
                auto it = byName_.find(deps[top.next++]);
                if (it != byName_.end() && chain[it->second] == 0 && !open[it->second]) {
                    open[it->second] = true;
                    stack.push_back({it->second});
                }
                continue;
            }
            // In a graph without cycles every known dependency is finished by now, so its chain
            // can be read directly. Names not in the manifest add nothing.
            std::size_t below = 0;
            for (const auto& d : deps)
                if (auto it = byName_.find(d); it != byName_.end())
                    below = std::max(below, chain[it->second]);
            chain[top.node] = below + 1;
            open[top.node] = false;
            longest = std::max(longest, chain[top.node]);
            stack.pop_back();
        }
    }
    return longest;
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view bundle) const {
    auto it = byName_.find(bundle);
    // The pointer goes into entries_, so an Add that grows the vector invalidates it.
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
    // Depth first with a stack of its own (a dependency's own dependencies before it), each
    // bundle once, in time linear in the manifest's size.
    std::vector<std::string> out;
    // Starting with the bundle itself in the set keeps it out of the result even when a cycle
    // leads back to it.
    std::unordered_set<std::string> seen{std::string(bundle)};
    struct Frame {
        const Entry* entry;
        std::size_t next = 0;
        std::string name;
    };
    std::vector<Frame> stack;
    // For an unknown bundle the entry is null, so the frame is popped at once and the result is
    // empty.
    stack.push_back({Find(bundle), 0, std::string(bundle)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.entry || top.next >= top.entry->dependencies.size()) {
            std::string done = std::move(top.name);
            stack.pop_back();
            // The root is the only frame whose removal empties the stack, so this leaves it out.
            // If a depends on b and c, and b on c, the result for a is c, b. A dependency missing
            // from the manifest is still listed, with nothing below it.
            if (!stack.empty()) out.push_back(std::move(done));
            continue;
        }
        // d refers into the entry's own list, so it survives the push_back on the stack.
        const std::string& d = top.entry->dependencies[top.next++];
        if (!seen.insert(d).second) continue;
        stack.push_back({Find(d), 0, d});
    }
    return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->hash : Hash128{};
}

}  // namespace engine
