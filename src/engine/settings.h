#pragma once
// The player settings store: int, float and string values by key, kept in one JSON file under
// the application home's prefs/ directory.
//
// Save() replaces the file atomically (temporary file, fsync, rename, fsync of the directory),
// so a crash at any point leaves either the old store or the new one. A store file that cannot
// be read or parsed is never silently replaced by defaults: it is renamed aside to
// "<file>.corrupt-<timestamp>" and reported once as a warning; if even that fails the store
// stays in memory only and Save() refuses to touch the file.
//
// Like the engine store it stands in for, a key holds one value of one type: reading it as
// another type answers the default, and setting it as another type replaces it. Main thread
// use is the norm, but every operation is safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
  public:
    // The store's file name inside prefs/.
    static constexpr const char* kFileName = "settings.json";

    // An empty store that is never written to disk (tests, tools).
    Settings() = default;
    // The store kept in `file`; call Load() to read it.
    explicit Settings(std::filesystem::path file);

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Reads the file; a missing file is an empty store. A corrupt or unreadable one is moved
    // aside as described above. Returns false when the file was corrupt or unreadable.
    bool Load();

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the store when it changed since the last load or save. Returns false (and logs
    // an error) when the file could not be written; the values stay in memory.
    bool Save();

    const std::filesystem::path& File() const { return file_; }
    // Where a corrupt store was moved by the last Load(); empty when nothing was moved.
    const std::filesystem::path& CorruptCopy() const { return corruptCopy_; }
    bool Dirty() const;
    std::size_t Count() const;

    // The JSON text Save() writes (for the bench and for tests).
    std::string Serialize() const;

  private:
    using Value = std::variant<int, float, std::string>;

    // Parses the store text into `out`; false with a reason on any fault, leaving `out` as is.
    static bool Parse(std::string_view text, std::map<std::string, Value, std::less<>>& out,
                      std::string& reason);
    std::string SerializeLocked() const;
    void MoveAside(const std::string& reason);
    void RemoveStaleTemporaries() const;

    std::filesystem::path file_;
    std::filesystem::path corruptCopy_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    // Set when a bad store could not be kept aside: the file must then never be overwritten.
    bool readOnly_ = false;
};

}  // namespace engine
