#pragma once
// For script authors (brakmor --console): Lua statements read from standard input run in the
// scripts' VM between frames, and their results are printed. An expression prints its values
// ("> 1 + 1" prints 2); a statement that is not finished yet ("> for i = 1, 3 do") waits for
// the lines that finish it; an error prints its message and traceback. Commands:
//   :tree   the scene tree: every scene, its objects with their components, inactive objects
//           and disabled behaviours marked
//   :quit   quits the application cleanly (the quit hooks run, the settings are saved)
//   :help   these lines
// A command also drops a statement left unfinished.
//
// The input is read on a thread of its own (with poll, so it stops promptly), and the lines
// are run at the next frame start on the main thread; statements that arrive before the
// scripts have a VM wait for it. It works on a terminal (with a prompt)
// and on a pipe or a file (without one); at the end of input it stops reading and the
// application runs on. Console errors are printed only: they are not log lines, so the crash
// logger does not report a typo.

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace engine {
class Runtime;
}

namespace shell {

class ScriptConsole {
  public:
    struct Options {
        int inFd = 0;
        std::FILE* out = stdout;
        // Show a prompt; nullopt: when the input is a terminal.
        std::optional<bool> prompt;
        // Called before anything is printed, e.g. to end a progress line redrawn in place.
        std::function<void()> beforeOutput;
        std::function<void()> quit;
    };

    explicit ScriptConsole(Options options);
    // Stops the reading thread.
    ~ScriptConsole();
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;

    // Runs what has arrived at every frame start of `runtime`, which must outlive the console.
    void AttachTo(engine::Runtime& runtime);
    // Runs the lines that have arrived, in order.
    void Poll();
    // Runs one line now (what Poll does with each line read).
    void RunLine(const std::string& line);

    // The scene tree as :tree prints it.
    static std::string Tree();
    bool InputEnded() const { return ended_.load(); }

  private:
    void Read();
    void Print(const std::string& text);
    void Prompt();
    void Evaluate(const std::string& chunk);
    static bool HasVm();

    Options options_;
    bool prompt_ = false;
    std::string pending_;  // an unfinished statement
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    std::deque<std::string> lines_;
    std::thread reader_;
};

}  // namespace shell
