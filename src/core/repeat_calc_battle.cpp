/*
 * Starts an external interpreter on a click and keeps track of the child process. OnClick builds
 * the command line, Spawn launches it, and the process id stays in running_ until Reap, called
 * each frame, finds that the child has ended.
 */
#include "core/repeat_calc_battle.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/app.h"
#include "engine/log.h"

extern char** environ;

namespace shell {

std::vector<std::string> RepeatCalcBattle::CommandLine(const std::string& dataPath,
                                                       const std::string& persistentDataPath) {
    std::string luaDir = dataPath + "/Brakmor/Lua";
    std::replace(luaDir.begin(), luaDir.end(), '/', '\\');
    return {
        dataPath + "/../../../Tools/LuajitInterpreter/luajit.exe",
        dataPath + "/Brakmor/Lua/Model/TestBattle/PrintDamage.lua",
        persistentDataPath + "/battle_data.json",
        luaDir,
    };
}

pid_t RepeatCalcBattle::Spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which must outlive the call. The cast only
    // satisfies the parameter type of posix_spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the interpreter is named by its path, never searched for.
    const int rc = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawn returns the error number itself, so strerror takes rc and not errno.
    if (rc != 0) {
        engine::Log::Error("RepeatCalcBattle: cannot start " + argv[0] + ": " + std::strerror(rc));
        return -1;
    }
    return pid;
}

void RepeatCalcBattle::OnClick() {
    engine::App* app = engine::App::Current();
    if (!app) return;
    pid_t pid = Spawn(CommandLine(app->DataPath(), app->PersistentDataPath()));
    if (pid > 0) running_.push_back(pid);
}

void RepeatCalcBattle::Update() {
    Reap(false);
}

void RepeatCalcBattle::OnDestroy() {
    // The runs are left to finish on their own; only their exit status is no longer wanted.
    Reap(false);
}

void RepeatCalcBattle::Reap(bool block) {
    std::erase_if(running_, [block](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        // With WNOHANG a child still running gives 0 and stays listed. ECHILD means there is no
        // such child left to wait for, so its entry is dropped too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace shell
