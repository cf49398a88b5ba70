#pragma once
// The installed package, laid out like an Android package, either as a directory or as one
// zip file:
//
//   assets/            the streaming assets; the resource folder is assets/data/
//   resources/         built-in resources loaded by name: object templates as
//                      resources/<name>.json, scenes as resources/scenes/<name>.json
//   config/shell.json  the deployment settings (gateway host, endpoint hosts, SDK keys,
//                      marker file name, first scene, start component ...)
//
// Entries are named relative to the package root with forward slashes ("assets/data/x.txt").
// Full paths as the engine hands them out also work: "<root>!assets/data/x.txt" (the form the
// resource loader builds from the data path, for a directory as for a zip) and, for a
// directory package, plain file paths below the root.
//
// Reading is safe from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/json.h"
#include "base/result.h"

namespace engine {

class Package {
  public:
    static constexpr const char* kConfigEntry = "config/shell.json";
    static constexpr const char* kAssetsDir = "assets";
    static constexpr const char* kResourcesDir = "resources";
    // Deployment setting: the public keys update answers must be signed with (a list of key
    // texts, base/ed25519.h). Without it answers are taken unsigned.
    static constexpr const char* kUpdatePublicKeys = "updatePublicKeys";

    // Opens a package directory or zip file and reads its deployment settings. Fails with a
    // one-line reason when the path does not exist, is neither a directory nor a zip archive,
    // or config/shell.json is malformed (the reason names the file). A package without
    // config/shell.json has empty settings.
    static base::Result<Package> Open(const std::filesystem::path& path);

    // An empty directory-less package: every lookup misses (tests, tools).
    Package();
    ~Package();
    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;

    const std::filesystem::path& Root() const { return root_; }
    bool IsArchive() const { return archive_ != nullptr; }
    // The engine's data path: the package root as text.
    std::string DataPath() const { return root_.string(); }
    // "<root>/assets" for a directory (plain files), "<root>!assets" for a zip.
    std::string StreamingAssetsPath() const;

    // The entry name for a full path of one of this package's forms, or for an entry name
    // itself; nullopt when the path lies outside the package or climbs out with "..".
    std::optional<std::string> EntryOf(std::string_view path) const;

    bool Exists(std::string_view path) const;
    // Byte size of a file entry; nullopt when it is missing or a directory.
    std::optional<std::uint64_t> FileSize(std::string_view path) const;
    std::optional<base::Bytes> ReadFile(std::string_view path) const;
    std::optional<std::string> ReadText(std::string_view path) const;
    // File entries below `dir` (an entry name, "" for everything), sorted; direct children
    // only unless `recursive`.
    std::vector<std::string> List(std::string_view dir, bool recursive = false) const;

    // config/shell.json (an empty object when the package has none).
    const base::Json& Config() const { return config_; }
    // A string member of the settings, or `fallback`.
    std::string ConfigString(std::string_view key, std::string_view fallback = {}) const;
    // The package's own first scene ("firstScene"), empty when it has none.
    std::string FirstScene() const { return ConfigString("firstScene"); }
    // The component type the default first scene puts on "GameManager" ("startComponent").
    std::string StartComponent() const { return ConfigString("startComponent"); }

    // Entry names of built-in resources by name.
    static std::string TemplateEntry(std::string_view name);
    static std::string SceneEntry(std::string_view name);

    // Checks the types of the known deployment settings; empty when fine, else the fault.
    static std::string ValidateConfig(const base::Json& config);

    // How a full path to an entry is written in messages: "<root>/<entry>" or "<root>!<entry>".
    std::string Describe(std::string_view entry) const;

  private:
    struct Archive;

    std::filesystem::path root_;
    std::unique_ptr<Archive> archive_;
    base::Json config_ = base::Json::object();
};

}  // namespace engine
