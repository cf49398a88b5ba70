/*
 * Records a disk stamp for each script file the loader reads, and compares the stamps again on a
 * timer checked at frame starts. OnRead fills files_ and Poll goes through it; changed files get a
 * syntax check whose errors collect in failing_, while their names collect in pendingNames_. A
 * restart happens once failing_ is empty, and it is given the names gathered over possibly several
 * looks.
 */
#include "diagnostics/script_watcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "base/files.h"
#include "bridge/lua_error.h"
#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "scripting/lua_loader.h"
#include "scripting/lua_manager.h"

namespace shell {
namespace {

std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

ScriptWatcher::ScriptWatcher(Options options) : options_(std::move(options)) {
    // The observer holds this object's address, which is why the destructor replaces it with an
    // empty one.
    LuaLoader::SetReadObserver(
        [this](std::string_view name, const std::string& file) { OnRead(name, file); });
}

ScriptWatcher::~ScriptWatcher() {
    LuaLoader::SetReadObserver({});
}

void ScriptWatcher::AttachTo(engine::Runtime& runtime) {
    runtime.AddFrameStartListener([this] { Poll(); });
}

double ScriptWatcher::Now() const {
    if (options_.clock) return options_.clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ScriptWatcher::Stamp ScriptWatcher::StampOf(const std::string& file) {
    struct stat st {};
    Stamp s;
    // A failed stat gives the default stamp with exists false, which equals that of any other
    // missing file and differs from that of an existing one.
    if (::stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = static_cast<std::int64_t>(st.st_size);
    s.inode = st.st_ino;
    return s;
}

void ScriptWatcher::OnRead(std::string_view name, const std::string& file) {
    const Stamp stamp = StampOf(file);
    // A file of a zip package has no place on disk to watch.
    if (!stamp.exists) return;
    Watched& w = files_[file];
    w.name = std::string(name);
    w.stamp = stamp;
}

std::vector<std::string> ScriptWatcher::WatchedFiles() const {
    std::vector<std::string> out;
    for (const auto& [file, w] : files_) out.push_back(file);
    return out;
}

// Without a VM, or for bytecode, there is no source check and the result is empty, which Poll
// takes as compiling.
std::string ScriptWatcher::Check(const std::string& file, const std::string& name) const {
    auto text = base::ReadAllText(file);
    if (!text) return file + " cannot be read: " + text.Error();
    LuaManager* lua = AppFacade::Instance().luaManager();
    if (!lua || !lua->lua()) return {};
    if (LuaLoader::IsBytecode(*text)) return {};
    return lua->lua()->CheckSyntax(*text, name).value_or(std::string());
}

void ScriptWatcher::Poll() {
    const double now = Now();
    if (now - lastLook_ < options_.interval) return;
    lastLook_ = now;

    std::vector<std::string> changed;
    for (auto& [file, w] : files_) {
        const Stamp stamp = StampOf(file);
        if (stamp == w.stamp) continue;
        // Stored even when the file is gone, so its return differs from this stamp and counts as a
        // change, even with the old time and size.
        w.stamp = stamp;
        // Gone for now: an editor between writing and renaming, or a file moved away.
        if (!stamp.exists) continue;
        changed.push_back(file);
    }
    if (changed.empty()) return;

    for (const std::string& file : changed) {
        const std::string& name = files_[file].name;
        if (std::find(pendingNames_.begin(), pendingNames_.end(), name) == pendingNames_.end())
            pendingNames_.push_back(name);
        const std::string error = Check(file, name);
        if (error.empty()) {
            failing_.erase(file);
            continue;
        }
        auto& known = failing_[file];
        // An error is logged only when its text differs from the last one for this file, so saving
        // the same mistake again stays quiet.
        if (known != error)
            engine::Log::Error("Script " + file + " does not compile: " + error +
                               " (the running scripts stay until it is fixed)");
        known = error;
    }
    // One broken file holds back the restart for all: if a and b change and b fails, both names
    // wait in pendingNames_ until a later look finds b compiling.
    if (!failing_.empty()) return;
    std::vector<std::string> names;
    names.swap(pendingNames_);
    RestartScripts(names);
}

void ScriptWatcher::RestartScripts(const std::vector<std::string>& names) {
    if (!options_.restart) return;
    // Counts attempts, so one that throws or finds no entry is included.
    ++restarts_;
    engine::Log::Info("Scripts changed (" + Join(names) +
                      "): restarting the Lua VM and running the entry again");
    try {
        if (!options_.restart())
            engine::Log::Info("No entry has run yet: the scripts start as usual");
    } catch (const bridge::LuaError& e) {
        engine::Log::Exception(e.Message(), e.Traceback());
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("Script restart failed: ") + e.what());
    }
}

}  // namespace shell
