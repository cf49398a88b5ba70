/*
 * Builds an installed package folder from a source tree, gathering every fault it can find instead
 * of stopping at the first. Build drives an Impl through two stages: bundles and scenes are loaded
 * into memory and checked with nothing written, then the output folder is prepared and filled. All
 * helpers share Impl's state: `faults` decides success, `written` keeps two sources off one output
 * file, and `bundles` carries loaded assets from CollectBundles through the checks to
 * WriteBundles. The manifest bundle comes last because it holds the hash of each bundle written.
 */
#include "pack_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "base/md5.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/asset_decoder.h"
#include "engine/bundle_contents.h"
#include "engine/bundle_writer.h"
#include "engine/material.h"
#include "engine/object_template.h"
#include "engine/package.h"
#include "engine/sprite_atlas.h"
#include "engine/text/font.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    // The cast matters: std::tolower is undefined for a negative value, which a byte above 127 is
    // where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap round for a suffix longer than
    // the text.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The bundle path as the manifest and the loaders name it: lower case, '/' separated, with the
// bundle suffix.
std::string BundlePath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    // Lowered before the suffix is tested, so "UI\Common" and "/ui/common.BUNDLE" both end as
    // "ui/common.bundle" and no second suffix is added.
    name = Lower(name);
    while (!name.empty() && name.front() == '/') name.erase(name.begin());
    if (!EndsWith(name, engine::kBundleSuffix)) name += engine::kBundleSuffix;
    return name;
}

// What an asset file is, by its (double) extension; the asset's name drops that extension.
struct Kind {
    const char* extension;
    const char* kind;
};
// The first match wins, so a double extension has to stand before the plain one it ends in. With
// ".json" ahead of ".mat.json", "hero.mat.json" would become a text asset named "hero.mat".
constexpr Kind kKinds[] = {
    {".prefab.json", "template"},
    {".template.json", "template"},
    {".scene.json", "scene"},
    {".mat.json", "material"},
    {".mesh.json", "mesh"},
    {".atlas.json", "atlas"},
    {".font.json", "font"},
    {".ttf", "font"},
    {".otf", "font"},
    {".ttc", "font"},
    {".png", "texture"},
    {".wav", "audio"},
    {".txt", "text"},
    {".json", "text"},
    {".csv", "text"},
    {".xml", "text"},
    {".lua", "text"},
    {".bytes", "bytes"},
    {".bin", "bytes"},
    {".pb", "bytes"},
};

// Matches without regard to case. A path that is nothing but the extension does not match it,
// since no name would be left. The pointer goes into the static table and stays valid.
const Kind* KindOf(const std::string& file) {
    const std::string lower = Lower(file);
    for (const auto& k : kKinds)
        if (EndsWith(lower, k.extension) && lower.size() > std::strlen(k.extension)) return &k;
    return nullptr;
}

// One file of a bundle, held in memory from collection to writing. For "icons/Gold.png" in a
// bundle folder, `name` is "icons/Gold" and `entry` is "assets/icons/Gold.png"; both keep their
// case, and the comparisons lower them when needed.
struct SourceAsset {
    std::string name;
    std::string kind;
    std::string entry;
    fs::path file;
    base::Bytes data;
};

// Made either from a bundle.json or from one file in scenes/. A scene bundle has an empty
// `descriptor` and no dependencies, so messages test `scene` before they name the descriptor.
struct SourceBundle {
    std::string path;  // "ui/common.bundle"
    fs::path folder;   // where it came from, for messages
    fs::path descriptor;
    std::vector<std::string> dependencies;
    std::vector<SourceAsset> assets;
    bool scene = false;
};

}  // namespace

// The working state of one Build call. The first three members are references to objects that must
// outlive it, which holds because Build keeps them for the whole run.
struct PackBuilder::Impl {
    const fs::path& src;
    const fs::path& out;
    const BuildOptions& options;
    BuildReport report;
    // One line per problem; a single entry makes the build fail. Steps add to it and carry on with
    // the next file, so one run shows as many problems as possible.
    std::vector<std::string> faults;
    // Output file (relative to OUT_DIR) → the source it came from, to catch two sources landing
    // on one file once names are lower-cased.
    std::map<std::string, std::string> written;
    std::vector<SourceBundle> bundles;

    void Fault(const std::string& line) { faults.push_back(line); }

    std::string Rel(const fs::path& p) const { return fs::relative(p, src).generic_string(); }

    // Every regular file below dir, sorted by relative path; symbolic links are faults.
    std::vector<fs::path> Files(const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code ec;
        // A folder that does not exist gives an empty list, not a fault, which is what makes most
        // parts of a source tree optional.
        if (!fs::is_directory(dir, ec)) return files;
        // When increment fails, the iterator becomes the end iterator and the loop stops; the test
        // of `ec` after the loop is what reports it, and likewise a folder that could not be
        // opened.
        for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
            if (ec) break;
            // Has to come before the regular-file test, which follows links and would accept a
            // link to a file.
            if (it->is_symlink()) {
                Fault(Rel(it->path()) + ": symbolic links are not packed");
                continue;
            }
            if (it->is_regular_file()) files.push_back(it->path());
        }
        if (ec) Fault(Rel(dir) + ": " + ec.message());
        // The file system returns entries in no fixed order; sorting makes the faults and the
        // order of assets inside a bundle the same from run to run.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return a.generic_string() < b.generic_string();
        });
        return files;
    }

    // Call it with the final, already lower-cased path. "lua/Main.lua" and "lua/main.lua" both
    // land on "assets/data/lua64/main.lua": the first keeps the place and the second becomes a
    // fault naming both.
    bool Claim(const std::string& outRel, const std::string& from) {
        auto [it, fresh] = written.emplace(outRel, from);
        if (!fresh) {
            Fault(from + ": lands on " + outRel + ", which " + it->second + " already fills");
            return false;
        }
        return true;
    }

    void Put(const std::string& outRel, base::ByteView data, const std::string& from) {
        // The place is claimed before anything is written, so a second source cannot overwrite the
        // first one's file.
        if (!Claim(outRel, from)) return;
        const fs::path target = out / outRel;
        if (auto s = base::EnsureDir(target.parent_path()); !s) return Fault(s.Error());
        if (auto s = base::WriteAll(target, data); !s) Fault(s.Error());
    }

    // On failure the fault is already recorded, so callers just skip the file; ReadJson passes the
    // empty result on in the same way, and adding another message would report the problem twice.
    std::optional<base::Bytes> Read(const fs::path& file) {
        auto bytes = base::ReadAllBytes(file);
        if (!bytes) {
            Fault(Rel(file) + ": " + bytes.Error());
            return std::nullopt;
        }
        return std::move(*bytes);
    }

    std::optional<base::Json> ReadJson(const fs::path& file) {
        auto bytes = Read(file);
        if (!bytes) return std::nullopt;
        auto parsed = base::ParseJson(base::AsText(*bytes));
        if (!parsed) {
            Fault(Rel(file) + ": " + parsed.error);
            return std::nullopt;
        }
        return std::move(parsed.value);
    }

    // An existing folder is cleared only if it is empty or holds the marker file of an earlier
    // build. A folder without the marker is left untouched, because Build's clean-up looks for the
    // same marker before it removes anything.
    void PrepareOut() {
        std::error_code ec;
        if (fs::exists(out, ec)) {
            if (!fs::is_directory(out, ec))
                return Fault(out.string() + ": exists and is not a folder");
            const bool empty = fs::is_empty(out, ec);
            if (!empty && !fs::exists(out / kMarkerFile, ec))
                return Fault(
                    out.string() +
                    ": exists, is not empty and was not written by brakmor-pack; not replacing it");
            fs::remove_all(out, ec);
            if (ec) return Fault(out.string() + ": cannot clear it: " + ec.message());
        }
        if (auto s = base::EnsureDir(out); !s) return Fault(s.Error());
        // Written before any package content, so that a run cut short still leaves a folder the
        // next build recognizes and may replace.
        if (auto s =
                base::WriteAll(out / kMarkerFile, std::string_view("written by brakmor-pack\n"));
            !s)
            Fault(s.Error());
    }

    void Config() {
        const fs::path file = src / "config" / "shell.json";
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            // Not a fault: a package without settings is still built, and the warning reaches the
            // caller in the report.
            report.warnings.push_back(
                "no config/shell.json: the package has empty deployment settings");
            return;
        }
        auto json = ReadJson(file);
        if (!json) return;
        if (!json->is_object()) return Fault("config/shell.json: expected an object");
        if (auto fault = engine::Package::ValidateConfig(*json); !fault.empty())
            return Fault("config/shell.json: " + fault);
        // What goes into the package is the parsed JSON printed again, so its layout can differ
        // from the source file's.
        Put(engine::Package::kConfigEntry, base::AsBytes(base::DumpJsonPretty(*json) + "\n"),
            "config/shell.json");
        // Other files beside it are not part of a package.
        for (const auto& f : Files(src / "config"))
            if (f != file) Fault(Rel(f) + ": config/ holds only shell.json");
    }

    void Scripts() {
        for (const auto& f : Files(src / "lua")) {
            const std::string rel = fs::relative(f, src / "lua").generic_string();
            // Stricter than the bridge folder below: a stray file in lua/ is a fault, while files
            // other than .lua in the bridge folder are passed over in silence.
            if (!EndsWith(Lower(rel), ".lua")) {
                Fault("lua/" + rel + ": only .lua files belong in lua/");
                continue;
            }
            auto bytes = Read(f);
            if (!bytes) continue;
            // The script loader standardizes package paths to lower case.
            Put("assets/data/lua64/" + Lower(rel), *bytes, "lua/" + rel);
            ++report.scripts;
        }
        if (!options.bridgeDir.empty()) {
            std::error_code ec;
            if (!fs::is_directory(options.bridgeDir, ec))
                return Fault(options.bridgeDir.string() + ": not a folder");
            for (const auto& f : Files(options.bridgeDir)) {
                const std::string rel = fs::relative(f, options.bridgeDir).generic_string();
                if (!EndsWith(Lower(rel), ".lua")) continue;
                auto bytes = Read(f);
                if (!bytes) continue;
                // Shares its target folder with lua/bridge/ of the source tree; a script of the
                // same name in both is caught by Claim.
                Put("assets/data/lua64/bridge/" + Lower(rel), *bytes, f.string());
                ++report.scripts;
            }
        }
    }

    void DataFiles() {
        for (const auto& f : Files(src / "data")) {
            const std::string rel = fs::relative(f, src / "data").generic_string();
            // Compared in lower case because that is how the file would be written:
            // "Res/Version.txt" would land on the file that Version() writes.
            if (Lower(rel) == "res/version.txt") {
                Fault("data/" + rel +
                      ": the version file is written from version.txt (or --res-version)");
                continue;
            }
            // Only the top-level name is reserved; a file called "data" in a subfolder has a
            // different relative path and is packed.
            if (engine::kManifestBundleName == Lower(rel)) {
                Fault("data/" + rel + ": the name \"data\" is the manifest bundle's");
                continue;
            }
            auto bytes = Read(f);
            if (!bytes) continue;
            // Bundles go below assets/data/ too and are written later, so if a data file sits at a
            // bundle's path, the fault is reported against the bundle.
            Put("assets/data/" + Lower(rel), *bytes, "data/" + rel);
            ++report.dataFiles;
        }
    }

    // Starts from 1, which version.txt replaces and --res-version replaces in turn. The file is
    // checked first, so a malformed version.txt fails the build even when the option is given.
    void Version() {
        int version = 1;
        const fs::path file = src / "version.txt";
        std::error_code ec;
        if (fs::exists(file, ec)) {
            auto bytes = Read(file);
            if (!bytes) return;
            std::string text = base::ToText(*bytes);
            // Removes all whitespace, so the newline an editor leaves at the end does not matter.
            text.erase(std::remove_if(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isspace(c); }),
                       text.end());
            // At most nine digits means at most 999999999, which fits an int, so std::stoi cannot
            // throw. It is reached only for text that passed this test; "0" is then refused as too
            // small.
            const bool digits = !text.empty() && text.size() <= 9 &&
                                std::all_of(text.begin(), text.end(),
                                            [](unsigned char c) { return std::isdigit(c); });
            if (!digits || std::stoi(text) < 1)
                return Fault("version.txt: expected a positive decimal integer, found \"" + text +
                             "\"");
            version = std::stoi(text);
        }
        if (options.resVersion) version = *options.resVersion;
        report.resVersion = version;
        Put("assets/data/res/version.txt", base::AsBytes(std::to_string(version)), "version.txt");
    }

    void Resources() {
        for (const auto& f : Files(src / "resources")) {
            const std::string rel = fs::relative(f, src / "resources").generic_string();
            auto bytes = Read(f);
            if (!bytes) continue;
            if (EndsWith(rel, ".json")) {
                // rfind with position 0 is a starts-with test. JSON below scenes/ gets the scene
                // check, and any other JSON here has to parse as an object template.
                const bool scene = rel.rfind("scenes/", 0) == 0;
                const std::string where = "resources/" + rel;
                if (scene) {
                    CheckScene(base::AsText(*bytes), where);
                } else if (auto t = engine::ObjectTemplate::Parse(base::AsText(*bytes), where);
                           !t) {
                    Fault(t.Error());
                }
            }
            if (rel.rfind("fonts/", 0) == 0 && !CheckFont(*bytes, "resources/" + rel)) continue;
            // Built-in resources are looked up by name as given: no lower-casing here.
            Put(std::string(engine::Package::kResourcesDir) + "/" + rel, *bytes,
                "resources/" + rel);
            ++report.resources;
        }
        for (const fs::path& f : options.fonts) {
            auto bytes = Read(f);
            if (!bytes) continue;
            const std::string rel = "fonts/" + f.filename().string();
            // Catches a clash with the tree's own fonts with a clearer message. Two --font files
            // of the same name from different folders, such as a/x.ttf and b/x.ttf, get past this
            // and are caught by Claim.
            if (fs::exists(src / "resources" / rel)) {
                Fault(f.string() + ": resources/" + rel + " is in the tree already");
                continue;
            }
            if (!CheckFont(*bytes, f.string())) continue;
            Put(std::string(engine::Package::kResourcesDir) + "/" + rel, *bytes, f.string());
            ++report.resources;
        }
    }

    // A built-in font must be a font file the engine reads.
    bool CheckFont(const base::Bytes& bytes, const std::string& where) {
        const std::string lower = Lower(where);
        if (!EndsWith(lower, ".ttf") && !EndsWith(lower, ".otf") && !EndsWith(lower, ".ttc")) {
            Fault(where + ": built-in fonts are .ttf, .otf or .ttc files");
            return false;
        }
        // Decoded only to see whether it works; the result is dropped and the caller packs the
        // original bytes.
        auto font = engine::Font::Decode("check", bytes, where);
        if (!font) Fault(font.Error());
        return font.IsOk();
    }

    // Looks at the outer shape only: an empty "objects" array passes, and the objects in it are
    // not examined.
    void CheckScene(std::string_view text, const std::string& where) {
        auto parsed = base::ParseJson(text);
        if (!parsed) return Fault(where + ": " + parsed.error);
        if (!parsed.value.is_object() || !parsed.value.contains("objects") ||
            !parsed.value["objects"].is_array())
            return Fault(where + ": not a scene (expected an object with an \"objects\" array)");
    }

    // Works in three passes: read each bundle.json into a SourceBundle, hand every other file
    // below bundles/ to its bundle, then turn each file in scenes/ into a bundle of its own.
    void CollectBundles() {
        const fs::path root = src / "bundles";
        std::vector<fs::path> descriptors;
        for (const auto& f : Files(root))
            if (f.filename() == "bundle.json") descriptors.push_back(f);
        // Holds the folder of every bundle.json, faulty ones too, so that files below a rejected
        // descriptor are still recognized as owned and do not each add a fault of their own.
        std::set<fs::path> folders;
        for (const auto& d : descriptors) folders.insert(d.parent_path());
        // A file belongs to the nearest bundle folder above it.
        auto owner = [&](const fs::path& file) -> fs::path {
            // Walks upwards and tries bundles/ itself last. With a bundle.json in both ui/ and
            // ui/shop/, the file ui/shop/icons/a.png passes icons/ and stops at ui/shop/.
            for (fs::path p = file.parent_path(); p != root.parent_path() && !p.empty();
                 p = p.parent_path())
                if (folders.count(p)) return p;
            return {};
        };
        std::map<fs::path, SourceBundle*> byFolder;
        for (const auto& d : descriptors) {
            auto json = ReadJson(d);
            if (!json) continue;
            SourceBundle b;
            b.folder = d.parent_path();
            b.descriptor = d;
            const std::string where = Rel(d);
            if (!json->is_object()) {
                Fault(where + ": expected an object");
                continue;
            }
            // Lets the checks run on to the end of the descriptor, so that all its problems are
            // reported together before it is dropped.
            bool ok = true;
            for (const auto& [key, value] : json->items()) {
                if (key != "name" && key != "dependencies") {
                    Fault(where + ": unknown key \"" + key + "\"");
                    ok = false;
                }
            }
            // The folder is the default name: bundles/ui/common gives "ui/common". A bundle.json
            // directly in bundles/ gives ".", which is refused below unless "name" replaces it.
            std::string name = fs::relative(b.folder, root).generic_string();
            if (json->contains("name")) {
                if (!(*json)["name"].is_string() || (*json)["name"].get<std::string>().empty()) {
                    Fault(where + ": name: expected a non-empty string");
                    ok = false;
                } else {
                    name = (*json)["name"].get<std::string>();
                }
            }
            if (name == "." || name.empty()) {
                Fault(where + ": a bundle needs a name (bundles/ itself has none)");
                ok = false;
            }
            b.path = BundlePath(name);
            if (json->contains("dependencies")) {
                const auto& deps = (*json)["dependencies"];
                if (!deps.is_array()) {
                    Fault(where + ": dependencies: expected an array of bundle names");
                    ok = false;
                } else {
                    for (const auto& dep : deps) {
                        if (!dep.is_string() || dep.get<std::string>().empty()) {
                            Fault(where + ": dependencies: expected an array of bundle names");
                            ok = false;
                            break;
                        }
                        std::string p = BundlePath(dep.get<std::string>());
                        // Compared after BundlePath, so "UI/Common" and "ui/common" count as one
                        // dependency. The order of first mention is kept.
                        if (std::find(b.dependencies.begin(), b.dependencies.end(), p) ==
                            b.dependencies.end())
                            b.dependencies.push_back(std::move(p));
                    }
                }
            }
            if (!ok) continue;
            bundles.push_back(std::move(b));
        }
        // These pointers go into the vector, so they are taken only once all descriptors are in
        // it. The scenes loop below adds to the vector again and may move its elements; byFolder
        // must not be used from there on.
        for (auto& b : bundles) byFolder[b.folder] = &b;
        for (const auto& f : Files(root)) {
            if (f.filename() == "bundle.json") continue;
            const fs::path folder = owner(f);
            if (folder.empty()) {
                Fault(Rel(f) + ": not inside a bundle folder (a folder with a bundle.json)");
                continue;
            }
            auto it = byFolder.find(folder);
            if (it == byFolder.end()) continue;  // its bundle.json was faulty
            AddAsset(*it->second, f, fs::relative(f, folder).generic_string());
        }
        for (const auto& f : Files(src / "scenes")) {
            const std::string rel = fs::relative(f, src / "scenes").generic_string();
            if (!EndsWith(rel, ".json") || rel.find('/') != std::string::npos) {
                Fault("scenes/" + rel + ": scenes/ holds <SceneName>.json files only");
                continue;
            }
            // Drops the five characters of ".json": "Town.json" gives "Town". The asset keeps that
            // spelling, while BundlePath lowers the bundle's path.
            const std::string sceneName = rel.substr(0, rel.size() - 5);
            SourceBundle b;
            b.scene = true;
            b.folder = src / "scenes";
            b.path =
                BundlePath("scenes/assetbundle/" + sceneName + std::string(engine::kSceneSuffix));
            auto bytes = Read(f);
            if (!bytes) continue;
            // A bad scene is recorded as a fault but still collected; the fault alone is enough to
            // keep anything from being written.
            CheckScene(base::AsText(*bytes), "scenes/" + rel);
            b.assets.push_back(
                SourceAsset{sceneName, "scene", "assets/" + rel, f, std::move(*bytes)});
            bundles.push_back(std::move(b));
        }
    }

    void AddAsset(SourceBundle& b, const fs::path& file, const std::string& rel) {
        const Kind* kind = KindOf(rel);
        if (!kind) {
            Fault(Rel(file) +
                  ": unknown asset file type (see docs/packaging.md for the extensions)");
            return;
        }
        auto bytes = Read(file);
        if (!bytes) return;
        SourceAsset a;
        // Cuts by the length of the matched extension, so "hero.mat.json" gives "hero" and
        // "icons/Gold.PNG" gives "icons/Gold".
        a.name = rel.substr(0, rel.size() - std::strlen(kind->extension));
        a.kind = kind->kind;
        a.entry = "assets/" + rel;
        a.file = file;
        a.data = std::move(*bytes);
        for (const auto& other : b.assets) {
            // The kind is not compared: "Hero.png" and "hero.mat.json" in one bundle clash, since
            // both names are "hero" in lower case.
            if (Lower(other.name) == Lower(a.name)) {
                Fault(Rel(file) + ": asset name \"" + a.name + "\" is taken by " + Rel(other.file));
                return;
            }
        }
        // Decode it as the engine will, so a bad file fails the build.
        engine::BundleAssetInfo info;
        info.name = a.name;
        info.kind = a.kind;
        // Dereferenced without a test, so every kind string in kKinds must be one that TypeOfKind
        // knows. Keep the two in step when adding an extension.
        info.type = *engine::BundleContents::TypeOfKind(a.kind);
        info.entry = a.entry;
        auto decoded = engine::AssetDecoder::Decode(info, a.data, Rel(file));
        if (!decoded) {
            Fault(decoded.Error());
            return;
        }
        // Only the raw bytes are kept; the decoded object was needed just for the check.
        b.assets.push_back(std::move(a));
    }

    // Names a material's or atlas's texture reference must find in its bundle or dependencies.
    void CheckReferences() {
        // Build calls this only when there are no faults so far, so the paths are unique and every
        // dependency names a bundle in this map.
        std::map<std::string, const SourceBundle*> byPath;
        for (const auto& b : bundles) byPath[b.path] = &b;
        for (const auto& b : bundles) {
            // The bundle itself and everything it reaches.
            std::vector<const SourceBundle*> reach{&b};
            // The list grows while it is walked, which covers indirect dependencies: if a needs b
            // and b needs c, c is added when b's turn comes. The search before each push keeps a
            // bundle from entering twice. An index is used because push_back may move the
            // elements.
            for (std::size_t i = 0; i < reach.size(); ++i)
                for (const auto& d : reach[i]->dependencies)
                    if (auto it = byPath.find(d);
                        it != byPath.end() &&
                        std::find(reach.begin(), reach.end(), it->second) == reach.end())
                        reach.push_back(it->second);
            // Matches the full name or its last part, without regard to case: "Icons/Gold" is
            // found by "icons/gold" and by "gold", but not by "ui/icons/gold".
            auto has = [&](const std::string& ref, const std::string& kind) {
                const std::string want = Lower(ref);
                for (const auto* r : reach)
                    for (const auto& a : r->assets) {
                        if (a.kind != kind) continue;
                        const std::string n = Lower(a.name);
                        const std::string last =
                            n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
                        if (n == want || last == want) return true;
                    }
                return false;
            };
            for (const auto& a : b.assets) {
                // A real font file refers to nothing, so only the JSON font descriptions are
                // examined. A description that lists itself is reported like a missing font, since
                // it cannot serve as its own fallback.
                if (a.kind == "font" && !engine::Font::LooksLikeFontFile(a.data)) {
                    auto chain =
                        engine::Font::ParseChain(a.name, base::AsText(a.data), Rel(a.file));
                    if (chain)
                        for (const auto& ref : (*chain)->ChainReferences())
                            if (!has(ref, "font") || Lower(ref) == Lower(a.name))
                                Fault(Rel(a.file) + ": font \"" + ref + "\" is in neither " +
                                      b.path + " nor its dependencies");
                    continue;
                }
                std::vector<std::pair<std::string, std::string>> refs;  // (what, name)
                if (a.kind == "material") {
                    auto m = engine::Material::Parse(a.name, base::AsText(a.data), Rel(a.file));
                    if (!m) continue;
                    // The raw JSON is read again to get each texture's property name for the
                    // message. Materials that do not parse have been skipped by then, and an empty
                    // string counts as no reference.
                    auto parsed = base::ParseJson(base::AsText(a.data));
                    if (parsed.value.contains("textures"))
                        for (const auto& [prop, v] : parsed.value["textures"].items())
                            if (v.is_string() && !v.get<std::string>().empty())
                                refs.emplace_back("texture of " + prop, v.get<std::string>());
                } else if (a.kind == "atlas") {
                    auto atlas =
                        engine::SpriteAtlas::Parse(a.name, base::AsText(a.data), Rel(a.file));
                    if (atlas) refs.emplace_back("texture", (*atlas)->TextureReference());
                }
                for (const auto& [what, ref] : refs)
                    if (!has(ref, "texture"))
                        Fault(Rel(a.file) + ": " + what + " \"" + ref + "\" is in neither " +
                              b.path + " nor its dependencies");
            }
        }
    }

    // Bundle names unique, dependencies naming bundles of the tree, no cycles.
    void CheckBundles() {
        std::map<std::string, const SourceBundle*> byPath;
        for (const auto& b : bundles) {
            const std::string from = b.scene ? "scenes/" : Rel(b.descriptor);
            // emplace keeps the first bundle of a path, so the later one gets the fault and the
            // message points back to the first.
            if (auto [it, fresh] = byPath.emplace(b.path, &b); !fresh) {
                Fault(from + ": bundle " + b.path + " is defined twice (also by " +
                      (it->second->scene ? std::string("scenes/") : Rel(it->second->descriptor)) +
                      ")");
            }
        }
        engine::AssetBundleManifest graph;
        for (const auto& [path, b] : byPath) {
            for (const auto& d : b->dependencies) {
                if (d == path)
                    Fault(Rel(b->descriptor) + ": bundle " + path + " depends on itself");
                else if (!byPath.count(d))
                    Fault(Rel(b->descriptor) + ": dependency " + d +
                          " is not a bundle of this tree");
            }
            // Added even with a faulty dependency list, so that cycles are looked for in the same
            // run.
            graph.Add({path, {}, b->dependencies});
        }
        // A non-empty result describes the cycles and becomes a fault. The graph is local to this
        // check: WriteBundles builds its own manifest from the dependencies as declared.
        if (auto cycles = graph.BreakCycles("bundles/"); !cycles.empty()) Fault(cycles);
    }

    void WriteBundles() {
        std::map<std::string, const SourceBundle*> byPath;
        // Being keyed by path, the map also fixes the order in which bundles are written and
        // listed in the manifest, whatever order they were collected in.
        for (const auto& b : bundles) byPath.emplace(b.path, &b);
        engine::AssetBundleManifest manifest;
        for (const auto& [path, b] : byPath) {
            // An empty bundle is allowed and still written; it only earns a warning.
            if (b->assets.empty()) report.warnings.push_back(path + " has no assets");
            engine::BundleWriter w(path);
            for (const auto& a : b->assets) w.Add(a.name, a.kind, a.data, a.entry);
            auto bytes = w.Build();
            if (!bytes) {
                Fault(path + ": " + bytes.Error());
                continue;
            }
            engine::AssetBundleManifest::Entry e;
            e.name = path;
            e.dependencies = b->dependencies;
            // Taken over the finished bundle bytes, the same ones Put writes, so the manifest's
            // hash changes whenever the bundle file does.
            const auto digest = base::Md5::Compute(base::ByteView(*bytes));
            std::copy(digest.begin(), digest.end(), e.hash.bytes.begin());
            e.hash.isValid = true;
            manifest.Add(std::move(e));
            // Written one by one as they are built. A later failure does not leave a
            // usable-looking package behind, because Build removes the marked folder when there is
            // a fault.
            Put("assets/data/" + path, *bytes, b->scene ? "scenes/" : Rel(b->descriptor));
            if (b->scene)
                ++report.sceneBundles;
            else
                ++report.bundles;
            report.assets += static_cast<int>(b->assets.size());
        }
        // Sorted by bundle path, with the dependency lists as declared.
        engine::BundleWriter data;
        data.Add(std::string(engine::kManifestAssetName), "manifest",
                 base::DumpJsonPretty(manifest.ToJson(), 1) + "\n");
        auto bytes = data.Build();
        if (!bytes) return Fault("data: " + bytes.Error());
        Put("assets/data/" + std::string(engine::kManifestBundleName), *bytes, "the manifest");
    }

    // Compares names only, so a misspelt folder such as "bundle" is reported instead of being
    // silently left out. Hidden entries count as unknown too.
    void TopLevel() {
        static const std::set<std::string> known = {
            "config", "lua", "bundles", "scenes", "resources", "data", "version.txt", "README.md"};
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(src, ec)) {
            const std::string n = e.path().filename().string();
            if (!known.count(n)) Fault(n + ": not part of a source tree (see docs/packaging.md)");
        }
    }
};

PackBuilder::PackBuilder(fs::path source, fs::path out, BuildOptions options)
    : source_(std::move(source)), out_(std::move(out)), options_(std::move(options)) {}

// Returns either the report or all faults as one text, one per line; warnings travel in the report
// and do not fail the build.
base::Result<BuildReport> PackBuilder::Build() {
    std::error_code ec;
    if (!fs::is_directory(source_, ec))
        return base::Result<BuildReport>::Fail(source_.string() +
                                               ": the source tree is not a folder");
    const fs::path src = fs::weakly_canonical(source_, ec);
    const fs::path out = fs::weakly_canonical(fs::absolute(out_), ec);
    // The added "/" keeps a sibling apart from a child: with the source at /w/game, /w/game-out is
    // accepted and /w/game/out refused. Both paths are made canonical first, so "..", or a link in
    // an existing part, does not hide the nesting.
    if (out == src || (out.native().rfind(src.native() + "/", 0) == 0))
        return base::Result<BuildReport>::Fail(
            out_.string() + ": the output folder may not lie inside the source tree");
    // Aggregate initialization goes by position: the four empty braces are report, faults, written
    // and bundles, so a new or moved member of Impl has to be matched here.
    Impl impl{src, out, options_, {}, {}, {}, {}};
    impl.TopLevel();
    impl.CollectBundles();
    impl.CheckBundles();
    // Skipped when earlier checks failed: with duplicate paths or missing dependencies, it would
    // mostly report consequences of faults already listed.
    if (impl.faults.empty()) impl.CheckReferences();
    if (impl.faults.empty()) {
        // The first step that touches the disk. If it refuses the folder, none of the writers
        // below run.
        impl.PrepareOut();
        if (impl.faults.empty()) {
            impl.Config();
            impl.Scripts();
            impl.DataFiles();
            impl.Version();
            impl.Resources();
            impl.WriteBundles();
        }
    }
    if (!impl.faults.empty()) {
        // A half-written package is worse than none; the folder was ours to clear.
        if (fs::exists(out / kMarkerFile, ec)) fs::remove_all(out, ec);
        std::string all;
        for (const auto& f : impl.faults) all += (all.empty() ? "" : "\n") + f;
        return base::Result<BuildReport>::Fail(all);
    }
    return impl.report;
}

}  // namespace pack
