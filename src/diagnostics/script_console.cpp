/*
 * Runs lines typed or piped into a descriptor as console commands or Lua statements. A reader
 * thread splits the input into lines and queues them under mutex_; Poll(), called at the start of
 * each frame, takes them out and runs them, so Lua and the scene are not touched from the reader.
 * RunLine() handles the commands and gathers other lines in pending_ until Evaluate() finds the
 * statement complete. pending_ and the printing belong to the polling side and have no lock.
 */
#include "diagnostics/script_console.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <exception>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/lua_function.h"
#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "engine/behaviour.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "scripting/lua_manager.h"

namespace shell {
namespace {

// The evaluator, compiled in the current VM for each statement (the VM may have been restarted
// since the last one). It answers ("ok", text), ("error", text) or ("more", ""). An expression
// is tried first, as the arguments of select(1, ...): all its values come back, and a call in
// it is no tail call, so an error raised there keeps its line. The traceback ends where the
// evaluator's own frames begin.
constexpr const char* kEvaluator = R"lua(
return function(src)
    local f, err = loadstring("return select(1, " .. src .. "\n)", "=console")
    if not f then f, err = loadstring(src, "=console") end
    if not f then
        if err:sub(-7) == "'<eof>'" then return "more", "" end
        return "error", err
    end
    local function pack(...) return { n = select("#", ...), ... } end
    local function trace(e) return debug.traceback(tostring(e), 2) end
    local r = pack(xpcall(f, trace))
    if not r[1] then
        local text = tostring(r[2])
        local cut = text:find("\n\t%[C%]: in function 'xpcall'")
        return "error", cut and text:sub(1, cut - 1) or text
    end
    local parts = {}
    for i = 2, r.n do parts[#parts + 1] = tostring(r[i]) end
    return "ok", table.concat(parts, "\t")
end
)lua";

// Also printed after an unknown command. The commands are compared one by one in RunLine(), so a
// new one has to be added in both places.
constexpr const char* kHelp =
    ":tree   the scene tree (objects, their components, inactive and disabled marked)\n"
    ":quit   quit the application cleanly\n"
    ":help   this text\n"
    "Anything else is a Lua statement or expression, run in the scripts' VM.\n";

// Adds one line for the object, indented by two spaces per level, then its children below it. A
// line can read "Panel (inactive) [RectTransform, Image (disabled)]".
void TreeOf(const engine::SceneObject& o, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += o.Name();
    if (!o.ActiveSelf()) out += " (inactive)";
    std::string components;
    for (const auto& c : o.Components()) {
        // Every object has a transform; only the UI's rectangle one is worth a word.
        const bool rect = dynamic_cast<const engine::RectTransform*>(c.get()) != nullptr;
        if (!rect && dynamic_cast<const engine::Transform*>(c.get())) continue;
        if (!components.empty()) components += ", ";
        components += rect ? std::string_view("RectTransform") : c->TypeName();
        // Only behaviours can be switched off, so other components never get the mark.
        if (auto* b = dynamic_cast<const engine::Behaviour*>(c.get()); b && !b->Enabled())
            components += " (disabled)";
    }
    if (!components.empty()) out += " [" + components + "]";
    out += '\n';
    const engine::Transform& t = o.GetTransform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) TreeOf(t.GetChild(i)->Owner(), depth + 1, out);
}

}  // namespace

ScriptConsole::ScriptConsole(Options options) : options_(std::move(options)) {
    // An explicit option wins; otherwise prompts appear only when the input is a terminal, which
    // keeps piped runs free of them.
    prompt_ = options_.prompt.value_or(::isatty(options_.inFd) == 1);
    // Started in the body, when all members are constructed, because the thread uses the queue and
    // its mutex at once.
    reader_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "console");
        Read();
    });
    if (prompt_) Print("Lua console (:help for the commands)\n> ");
}

ScriptConsole::~ScriptConsole() {
    // The reader looks at the flag at least every 100 ms while it waits for input, so the join is
    // short. Destroying a thread that is still joinable would end the process.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
}

void ScriptConsole::AttachTo(engine::Runtime& runtime) {
    // The listener keeps a bare pointer to this console and is not removed in the destructor, so
    // the console has to outlive the runtime's last frame.
    runtime.AddFrameStartListener([this] { Poll(); });
}

void ScriptConsole::Read() {
    std::string buffered;
    char buf[4096];
    while (!stop_) {
        pollfd p{options_.inFd, POLLIN, 0};
        // The timeout is what lets the loop notice stop_ when no input arrives; a plain read could
        // block for good.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(options_.inFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of input
        buffered.append(buf, static_cast<std::size_t>(n));
        std::vector<std::string> complete;
        // Text after the last newline waits for the next read. If "a\r\nb" arrives, "a" is queued
        // and "b" stays in the buffer.
        for (std::size_t nl; (nl = buffered.find('\n')) != std::string::npos;) {
            std::string line = buffered.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            complete.push_back(std::move(line));
            buffered.erase(0, nl + 1);
        }
        std::lock_guard lock(mutex_);
        for (auto& l : complete) lines_.push_back(std::move(l));
    }
    std::lock_guard lock(mutex_);
    // A last line without a newline is still run. The end flag is set under the same lock, so it
    // cannot be seen there before that line is queued.
    if (!buffered.empty()) lines_.push_back(std::move(buffered));
    ended_ = true;
}

bool ScriptConsole::HasVm() {
    LuaManager* manager = AppFacade::Instance().luaManager();
    return manager && manager->lua();
}

void ScriptConsole::Poll() {
    for (;;) {
        std::string line;
        {
            // The lock covers only the queue and is released before the line runs, so a slow
            // statement does not hold up the reader.
            std::lock_guard lock(mutex_);
            if (lines_.empty()) return;
            // Statements typed (or piped) before the scripts have a VM wait for it; the
            // commands need none.
            if (!HasVm() && (lines_.front().empty() || lines_.front()[0] != ':')) return;
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        RunLine(line);
    }
}

void ScriptConsole::Print(const std::string& text) {
    if (text.empty()) return;
    if (options_.beforeOutput) options_.beforeOutput();
    std::fputs(text.c_str(), options_.out);
    // Prompts end without a newline, so they might not show up without the flush.
    std::fflush(options_.out);
}

void ScriptConsole::Prompt() {
    if (prompt_) Print(pending_.empty() ? "> " : ">> ");
}

void ScriptConsole::RunLine(const std::string& line) {
    // This test comes first, so a line starting with ':' is a command even in the middle of a
    // statement.
    if (!line.empty() && line[0] == ':') {
        // A command also drops a statement left unfinished.
        pending_.clear();
        if (line == ":tree") {
            Print(Tree());
            Prompt();
            return;
        }
        if (line == ":quit") {
            Print("quitting\n");
            if (options_.quit) options_.quit();
            return;
        }
        if (line != ":help") Print("unknown command " + line + "\n");
        Print(kHelp);
        Prompt();
        return;
    }
    if (pending_.empty()) {
        // Blank lines are skipped only between statements. Inside one they are kept, since they
        // may be part of a long string and they count for line numbers.
        if (line.find_first_not_of(" \t") == std::string::npos) {
            Prompt();
            return;
        }
        pending_ = line;
    } else {
        pending_ += "\n" + line;
    }
    // The whole text is tried again with each new line. "for i=1,2 do" is incomplete and stays;
    // after "print(i) end" both lines run as one chunk.
    Evaluate(pending_);
    Prompt();
}

// RunLine() passes pending_ itself, so the chunk becomes empty as soon as pending_ is cleared and
// must not be used after that.
void ScriptConsole::Evaluate(const std::string& chunk) {
    LuaManager* manager = AppFacade::Instance().luaManager();
    bridge::LuaState* lua = manager ? manager->lua() : nullptr;
    if (!lua) {
        pending_.clear();
        Print("no Lua VM is running yet\n");
        return;
    }
    std::string status, text;
    // An exception from the bridge is shown like a Lua error, so it neither leaves the frame
    // listener nor keeps the failed statement pending.
    try {
        auto evaluate = lua->DoString<bridge::LuaFunction>(kEvaluator, "=console");
        std::tie(status, text) = evaluate.Call<std::tuple<std::string, std::string>>(chunk);
    } catch (const std::exception& e) {
        status = "error";
        text = e.what();
    }
    // The text is kept, which makes Prompt() show ">> " and RunLine() append the next line.
    if (status == "more") return;
    pending_.clear();
    if (status == "ok") {
        // A statement without results, such as "x = 1", prints nothing, while "1, 2" prints both
        // values with a tab between them.
        if (!text.empty()) Print(text + "\n");
    } else {
        Print("error: " + text + "\n");
    }
}

std::string ScriptConsole::Tree() {
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) return "no frame loop\n";
    engine::SceneManager& scenes = runtime->Scenes();
    std::string out;
    auto scene = [&](const engine::Scene& s) {
        out += "scene \"" + s.Name() + "\"\n";
        for (const engine::SceneObject* root : s.RootObjects()) TreeOf(*root, 1, out);
    };
    // The persistent scene is skipped here and printed last, so it appears once even if the
    // manager lists it among the others.
    for (std::size_t i = 0; i < scenes.SceneCount(); ++i)
        if (engine::Scene* s = scenes.GetSceneAt(i); s && !s->IsPersistent()) scene(*s);
    scene(scenes.PersistentScene());
    return out;
}

}  // namespace shell
