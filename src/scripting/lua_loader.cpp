/*
 * Finds the source of a Lua script by name and serves it to a VM. ReadScript looks for a
 * downloaded copy, then goes through the search paths in list order, then the built-in support
 * scripts, and the first hit wins. It also reports whether the script came from outside the
 * installed package. Such a script must pass TextOnly, and once one has been read, the reader set
 * up by Attach restricts the VM's own loading to text.
 */
#include "scripting/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/files.h"
#include "bridge/lua_state.h"
#include "engine/app.h"
#include "engine/package.h"
#include "resources/android_assets.h"
#include "resources/load_manager.h"
#include "scripting/bridge_support_scripts.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsAbsolute(std::string_view name) {
    return fs::path(std::string(name)).is_absolute();
}

std::optional<std::string> ReadPlain(const std::string& file) {
    std::error_code ec;
    // The error code overload does not throw on file system errors, so an unreadable path counts
    // as a missing file and the search goes on.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    auto text = base::ReadAllText(file);
    if (!text) return std::nullopt;
    return std::move(text).Value();
}

// Throws rather than returning nothing, so a refused script ends the lookup instead of falling
// through to the next place.
std::string TextOnly(std::string chunk, const std::string& file) {
    if (LuaLoader::IsBytecode(chunk))
        throw std::runtime_error("refusing precompiled script " + file +
                                 ": scripts outside the installed package are loaded as text only");
    return chunk;
}

// The file of an installed script as it really is named (package lookups ignore letter case).
std::string PackageFileOf(const std::string& path) {
    engine::App* app = engine::App::Current();
    auto entry = AndroidAssets::ResolveEntry(std::string(LoadManager::DATA) + "/" + path);
    if (!app || !entry) return {};
    return app->Package().Describe(*entry);
}

// Replaces every occurrence and resumes behind the inserted text, so a replacement that contains
// the pattern is not expanded again. "lib/?.lua" with "ui/main" gives "lib/ui/main.lua".
std::string Replace(std::string pattern, std::string_view what, std::string_view with) {
    for (std::size_t at = pattern.find(what); at != std::string::npos;
         at = pattern.find(what, at + with.size()))
        pattern.replace(at, what.size(), with);
    return pattern;
}

}  // namespace

LuaLoader::LuaLoader() = default;

// The installed reader captures this loader by pointer, so the loader must stay alive as long as
// the VM can ask for files.
void LuaLoader::Attach(bridge::LuaState& lua) {
    // The reader lives in the VM it reads for, so the reference cannot outlive it.
    lua.SetFileReader([this, &lua](std::string_view name) {
        bool outside = false;
        std::optional<std::string> text = ReadScript(name, &outside);
        // From a script of outside the installed package on, bytecode cannot come in by
        // load or loadstring either.
        if (text && outside) lua.RestrictLoadToText();
        return text;
    });
}

void LuaLoader::AddSearchPath(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p.back() != '/') p += '/';
    p += "?.lua";
    if (std::find(searchPaths.begin(), searchPaths.end(), p) == searchPaths.end())
        searchPaths.push_back(std::move(p));
}

// A leading UTF-8 byte order mark is dropped before the test, so an ESC right behind it is still
// recognised.
bool LuaLoader::IsBytecode(std::string_view chunk) {
    // LuaJIT and PUC Lua both take any chunk starting with ESC as bytecode ("\x1bLJ", "\x1bLua").
    if (chunk.size() >= 3 && chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);
    return !chunk.empty() && chunk.front() == '\x1b';
}

// Only builds the path and does not check that the file exists. "UI/Main" becomes "ui/main.lua"
// under the data folder's "lua64/" or "lua/", depending on is64Platform; with readBattleTestFolder
// set it lies under CfgData instead. An absolute name is just lowercased and given its extension.
std::string LuaLoader::DownloadedCopyPath(std::string_view fileName) const {
    std::string name(fileName);
    if (!EndsWith(name, ".lua")) name += ".lua";
    if (IsAbsolute(name)) return Lower(name);
    if (readBattleTestFolder) {
        return (fs::path(LoadManager::Application_dataPath()) / "../../CfgData").generic_string() +
               "/" + Lower(name);
    }
    const std::string root =
        LoadManager::Application_persistentDataPath() + "/" + LoadManager::DATA;
    return root + "/" + (is64Platform ? "lua64/" : "lua/") + Lower(name);
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view fileName) const {
    bool outside = false;
    return ReadScript(fileName, &outside);
}

std::optional<std::string> LuaLoader::ReadScript(std::string_view fileName, bool* outside) const {
    *outside = false;
    if (fileName.empty()) return std::nullopt;
    // 1. The downloaded copy (nothing to look at without a persistent data directory).
    if (!LoadManager::Application_persistentDataPath().empty() || IsAbsolute(fileName) ||
        readBattleTestFolder) {
        const std::string copy = DownloadedCopyPath(fileName);
        if (auto text = ReadPlain(copy)) {
            *outside = true;
            std::string chunk = TextOnly(std::move(*text), copy);
            Told(fileName, copy);
            return chunk;
        }
    }

    // 2. The search paths through the resolver.
    if (IsAbsolute(fileName)) {
        // The copy path above was lowercased, so this second try uses the name's own letter case.
        // An absolute name that is not found here ends the lookup, without trying search paths or
        // support scripts.
        std::string file(fileName);
        if (!EndsWith(file, ".lua")) file += ".lua";
        if (auto text = ReadPlain(file)) {
            *outside = true;
            std::string chunk = TextOnly(std::move(*text), file);
            Told(fileName, file);
            return chunk;
        }
        return std::nullopt;
    }
    std::string_view base = fileName;
    // The patterns bring their own extension, so "ui/main.lua" and "ui/main" both lead to the same
    // candidates.
    if (EndsWith(base, ".lua")) base.remove_suffix(4);
    for (const std::string& pattern : searchPaths) {
        const std::string candidate = Replace(pattern, "?", base);
        if (!LoadManager::FileExists(candidate, LoadSource::Auto)) continue;
        // Auto does not say where the file was found, so a separate check of the Data source
        // decides whether the text-only rule applies.
        const bool downloaded = LoadManager::FileExists(candidate, LoadSource::Data);
        auto bytes = LoadManager::LoadData(candidate, LoadSource::Auto);
        if (!bytes) continue;
        std::string text = base::ToText(*bytes);
        const std::string path = LoadManager::StandardizePath(candidate);
        if (downloaded) {
            *outside = true;
            const std::string file = LoadManager::GetFullPath(path, LoadSource::Data);
            text = TextOnly(std::move(text), file);
            Told(fileName, file);
        } else {
            Told(fileName, PackageFileOf(path));
        }
        return text;
    }

    // 3. The built-in copy of the bridge's support scripts.
    std::string_view support = base;
    const std::string prefix = std::string(kBridgeFolder) + "/";
    // Support scripts are matched with or without the bridge folder in front of the name.
    if (support.substr(0, prefix.size()) == prefix) support.remove_prefix(prefix.size());
    for (const BridgeSupportScript& s : BridgeSupportScripts()) {
        if (s.name == support) return std::string(s.text);
    }
    return std::nullopt;
}

}  // namespace shell
