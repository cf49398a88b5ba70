#pragma once
// One LuaJIT virtual machine: created with the standard libraries, disposed by Dispose() or the
// destructor. Script files come through one reader hook: `require`, DoFile, dofile and loadfile
// all read through it (the standard file searchers are removed). Calls into Lua are protected;
// a script error comes out as bridge::LuaError with message and traceback. Main thread only.
//
// Tracked objects (base::Trackable) cross as FFI cdata handles by default, because only a
// cdata can make `obj == nil` true once the object is destroyed (LuaJIT calls a cdata's __eq
// against nil; it never does for userdata). `not obj` stays false for any object, and
// bridge.IsNull(obj) answers for nil, destroyed and null objects alike.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "bridge/invoke.h"
#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_table.h"
#include "bridge/stack.h"
#include "bridge/stack_guard.h"

namespace bridge {

namespace detail {
struct StateData;
}

enum class LogLevel { Info, Warning, Error };

class LuaState {
  public:
    // Given a script name as requested (module names with dots turned into slashes, file names
    // as given), the file's bytes, or nullopt when there is no such script.
    using FileReader = std::function<std::optional<std::string>(std::string_view name)>;
    using Logger = std::function<void(LogLevel, std::string_view)>;

    struct Options {
        // Tracked objects as FFI cdata (== nil works for destroyed objects); false uses full
        // userdata for every object, which is quicker to index with the JIT off.
        bool cdataHandles = true;
    };

    LuaState();
    explicit LuaState(Options options);
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Closes the VM; every reference into it turns inert. Safe to call twice.
    void Dispose();
    bool IsDisposed() const { return L_ == nullptr; }
    // The main thread, for bindings and native modules.
    lua_State* Raw() const { return L_; }
    // Whether tracked objects cross as cdata in this VM (the FFI was there and asked for).
    bool UsesCdataHandles() const;

    // ---- script lookup ----

    // Adds "dir/?.lua": backslashes become slashes, a "/" is added when missing, and a pattern
    // already present is not added again. New patterns go to the end.
    void AddSearchPath(std::string_view dir);
    const std::vector<std::string>& SearchPaths() const;
    // Each search pattern with "?" replaced by `name` (a trailing ".lua" stripped first).
    std::vector<std::string> Candidates(std::string_view name) const;
    // Replaces the reader; an empty one restores the default, which reads absolute names as
    // they are and other names from the first search pattern that names an existing file.
    void SetFileReader(FileReader reader);
    // The bytes of a script through the reader.
    std::optional<std::string> ReadFile(std::string_view name) const;
    // Where misses and warnings go (stderr by default).
    void SetLogger(Logger logger);
    void Log(LogLevel level, std::string_view message) const;

    // Runs the bridge's own start-up scripts (the support folder must be on the search path).
    void Start();
    bool IsStarted() const { return started_; }

    // ---- running scripts ----

    // Runs a script file read through the reader; R is the first result (or a tuple of
    // results), read leniently. A missing file or a script error throws LuaError.
    template <class R = void>
    R DoFile(std::string_view name);
    template <class R = void>
    R DoString(std::string_view code, std::string_view chunkName = "=(string)");
    // `require(module)` and its result.
    LuaRef Require(std::string_view module);

    // Calls the function at a dotted global path ("EVTM.dispatch"; fields resolved with
    // metatables honoured). A missing function logs "Lua function 'path' does not exist" and
    // returns R's empty value; CallIfExists skips it silently. Script errors throw LuaError.
    template <class R = void, class... A>
    R Call(std::string_view path, A&&... args);
    template <class R = void, class... A>
    R CallIfExists(std::string_view path, A&&... args);
    bool HasFunction(std::string_view path);
    LuaFunction GetFunction(std::string_view path);

    // ---- globals and tables ----

    // The value at a dotted global path, read leniently (metatables honoured).
    template <class T = LuaRef>
    T Get(std::string_view path);
    // Sets the value at a dotted path; false (nothing set) when a parent is not a table.
    template <class V>
    bool Set(std::string_view path, V&& value);
    LuaTable Globals() const;
    LuaTable NewTable();

    // ---- housekeeping ----

    void Collect();  // a full collection (collect mode, argument 0)
    std::size_t MemoryBytes() const;

    // The tracked objects (engine objects) the scripts hold a value of, by bound class name;
    // objects already destroyed whose values scripts still hold are counted apart. Values the
    // collector has not reclaimed yet count too: Collect() first for what is really held.
    struct HeldObjects {
        std::map<std::string, std::size_t> alive;
        std::size_t destroyed = 0;
    };
    HeldObjects HeldObjectCounts() const;

    // Compiles `code` as the script `name` would be compiled, without running it: the syntax
    // error ("Main.lua:3: '=' expected near 'x'") or nothing when it compiles.
    std::optional<std::string> CheckSyntax(std::string_view code, std::string_view name);
    void ClearStack();  // empties the main thread's value stack

  private:
    enum class Miss { Log, Silent };

    // Pushes the value at `path` through a protected lookup; throws LuaError.
    void PushPath(std::string_view path);
    // Loads a chunk, pushing the function; throws LuaError on a syntax error.
    void Load(std::string_view code, const std::string& chunkName);
    std::string ChunkNameFor(std::string_view name) const;
    template <class R, class... A>
    R CallPath(Miss miss, std::string_view path, A&&... args);
    template <class R>
    R RunLoaded(int base);

    lua_State* L_ = nullptr;
    std::unique_ptr<detail::StateData> data_;
    bool started_ = false;
};

// ---- templates ----

namespace detail {
int PushHandlerOf(lua_State* L);  // pushes the message handler; returns the base below it
}

template <class R>
R LuaState::RunLoaded(int base) {
    // Stack: base+1 handler, base+2 chunk.
    constexpr int n = ResultCount<R>();
    detail::CallProtected(L_, base, 0, n == 0 ? 0 : n);
    if constexpr (std::is_void_v<R>) {
        lua_settop(L_, base);
    } else {
        R r = detail::ReadResult<R>(L_, base + 2);
        lua_settop(L_, base);
        return r;
    }
}

template <class R>
R LuaState::DoFile(std::string_view name) {
    StackGuard guard(L_);
    auto src = ReadFile(name);
    if (!src) throw LuaError("cannot open " + std::string(name));
    const int base = detail::PushHandlerOf(L_);
    Load(*src, ChunkNameFor(name));
    return RunLoaded<R>(base);
}

template <class R>
R LuaState::DoString(std::string_view code, std::string_view chunkName) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    Load(code, std::string(chunkName));
    return RunLoaded<R>(base);
}

template <class R, class... A>
R LuaState::CallPath(Miss miss, std::string_view path, A&&... args) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    PushPath(path);
    if (lua_type(L_, -1) != LUA_TFUNCTION) {
        lua_settop(L_, base);
        if (miss == Miss::Log)
            Log(LogLevel::Error, "Lua function '" + std::string(path) + "' does not exist");
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    (PushArg(L_, std::forward<A>(args)), ...);
    detail::CallProtected(L_, base, static_cast<int>(sizeof...(A)), ResultCount<R>());
    if constexpr (std::is_void_v<R>) {
        lua_settop(L_, base);
    } else {
        R r = detail::ReadResult<R>(L_, base + 2);
        lua_settop(L_, base);
        return r;
    }
}

template <class R, class... A>
R LuaState::Call(std::string_view path, A&&... args) {
    return CallPath<R>(Miss::Log, path, std::forward<A>(args)...);
}

template <class R, class... A>
R LuaState::CallIfExists(std::string_view path, A&&... args) {
    return CallPath<R>(Miss::Silent, path, std::forward<A>(args)...);
}

template <class T>
T LuaState::Get(std::string_view path) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    PushPath(path);
    T v = detail::ReadResult<T>(L_, -1);
    lua_settop(L_, base);
    return v;
}

namespace detail {
// Pushes the table that holds the last part of `path` and that part's name; false (nothing
// pushed) when a parent is missing.
bool PushParentOf(lua_State* L, std::string_view path, std::string& last);
}  // namespace detail

template <class V>
bool LuaState::Set(std::string_view path, V&& value) {
    StackGuard guard(L_);
    std::string last;
    if (!detail::PushParentOf(L_, path, last)) return false;
    lua_pushlstring(L_, last.data(), last.size());
    PushArg(L_, std::forward<V>(value));
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    return true;
}

}  // namespace bridge
