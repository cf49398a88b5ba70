#pragma once
// For script authors (brakmor --watch): watches every script file the running scripts were
// read from, and when one changes restarts the Lua VM and runs the entry again, the way the
// init procedures start the scripts, without restarting the process. A changed file that does
// not compile is reported with its file and line, and nothing is restarted: the running
// scripts stay until every changed file compiles.
//
// The files are the ones the script loader reads (LuaLoader's read observer), so a module
// required later joins the watch when it is first read. They are looked at every `interval`
// seconds of real time, at frame starts; a file counts as changed when its modification time,
// size or identity (an editor's save by rename) differs. Main thread only.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace shell {

class ScriptWatcher {
  public:
    // Restarts the scripts; false when there is nothing to restart yet (no entry has run). A
    // script error comes out as bridge::LuaError.
    using Restart = std::function<bool()>;
    using Clock = std::function<double()>;  // seconds, monotonic

    struct Options {
        Restart restart;
        double interval = 0.2;
        Clock clock;  // default: the steady clock
    };

    explicit ScriptWatcher(Options options);
    // Stops listening to the script loader.
    ~ScriptWatcher();
    ScriptWatcher(const ScriptWatcher&) = delete;
    ScriptWatcher& operator=(const ScriptWatcher&) = delete;

    // Looks at the files at every frame start of `runtime`, which the watcher must outlive.
    void AttachTo(engine::Runtime& runtime);
    // Looks at the files when the interval has passed.
    void Poll();

    std::vector<std::string> WatchedFiles() const;
    int Restarts() const { return restarts_; }
    // The changed files that do not compile now, with their errors.
    const std::map<std::string, std::string>& Failing() const { return failing_; }

  private:
    struct Stamp {
        bool exists = false;
        std::int64_t mtimeNs = 0;
        std::int64_t size = 0;
        ino_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Watched {
        std::string name;  // as the loader was asked for it
        Stamp stamp;
    };

    static Stamp StampOf(const std::string& file);
    void OnRead(std::string_view name, const std::string& file);
    // The syntax error of the file's text now, or empty.
    std::string Check(const std::string& file, const std::string& name) const;
    void RestartScripts(const std::vector<std::string>& names);
    double Now() const;

    Options options_;
    std::map<std::string, Watched> files_;
    std::map<std::string, std::string> failing_;
    std::vector<std::string> pendingNames_;
    double lastLook_ = -1e18;
    int restarts_ = 0;
};

}  // namespace shell
