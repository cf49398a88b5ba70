#pragma once
// Desktop development aid behind a button: re-runs the battle damage printout with the
// external LuaJIT interpreter of the tools folder, on the battle data the game last wrote.
//
// The interpreter is started directly with its three arguments as separate arguments, never
// through a shell, so no path (with spaces, quotes or shell syntax in it) can change what runs.

#include <sys/types.h>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class RepeatCalcBattle : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("RepeatCalcBattle").Base(engine::kClass<engine::Behaviour>);
    }

    // The program and its arguments for the given data path and persistent data directory:
    // the interpreter, the script, the battle data file and the script folder written with
    // backslashes.
    static std::vector<std::string> CommandLine(const std::string& dataPath,
                                                const std::string& persistentDataPath);
    // Starts the program of `argv` without a shell; the process id, or -1 after logging why
    // it could not start.
    static pid_t Spawn(const std::vector<std::string>& argv);

    // The button handler: starts the interpreter for the current App.
    void OnClick();

    // Collects finished interpreter runs so none lingers as a zombie.
    void Update() override;
    void OnDestroy() override;

    // Runs still going (started by this component and not yet collected).
    std::size_t RunningCount() const { return running_.size(); }
    // Waits for every run still going (tools and tests).
    void WaitAll() { Reap(true); }

  private:
    void Reap(bool block);

    std::vector<pid_t> running_;
};

}  // namespace shell
