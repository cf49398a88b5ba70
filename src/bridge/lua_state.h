#pragma once
// One LuaJIT virtual machine: created with the standard libraries, disposed by Dispose() or the
// destructor. Script files come through one reader hook: `require`, DoFile, dofile and loadfile
// all read through it (the standard file searchers are removed). Calls into Lua are protected;
// a script error comes out as bridge::LuaError with message and traceback. Main thread only.
//
// Tracked objects (base::HandleTarget) cross as FFI cdata handles by default, because only a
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

#include "bridge/erased_convert.h"
#include "bridge/lua_error.h"
#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_table.h"

namespace bridge {

namespace detail {
struct VmContext;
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
    // From now on the VM's own load and loadstring compile text only (LuaJIT's mode "t"), and
    // refuse a precompiled chunk with an error naming the rule: for a VM that holds a script
    // from outside the installed package, which could otherwise run bytecode it made or
    // downloaded (bytecode is not checked before it runs). dofile, loadfile and require read
    // through the file reader, which decides that per file. Stays for the VM's life.
    void RestrictLoadToText();
    bool LoadRestrictedToText() const;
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
    // The same read with raw access: no metamethod runs, so it is safe inside a bound call.
    template <class T = LuaRef>
    T RawGet(std::string_view path);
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
    // The non-template halves of the templates below.
    void RunErased(std::string_view code, const std::string& chunkName,
                   const detail::ErasedResult* results, int nresults);
    void DoFileErased(std::string_view name, const detail::ErasedResult* results, int nresults);
    void CallErased(Miss miss, std::string_view path, const detail::ErasedArg* args, int nargs,
                    const detail::ErasedResult* results, int nresults);
    void GetErased(std::string_view path, const detail::ErasedResult& result, bool raw);
    bool SetErased(std::string_view path, const detail::ErasedArg& value);

    template <class R, class... A>
    R CallPath(Miss miss, std::string_view path, A&&... args);

    lua_State* L_ = nullptr;
    std::unique_ptr<detail::VmContext> context_;
    bool started_ = false;
};

// ---- templates ----

template <class R>
R LuaState::DoFile(std::string_view name) {
    if constexpr (std::is_void_v<R>) {
        DoFileErased(name, nullptr, 0);
    } else {
        detail::ErasedResults<R> out;
        DoFileErased(name, out.Data(), out.Count());
        return out.Take();
    }
}

template <class R>
R LuaState::DoString(std::string_view code, std::string_view chunkName) {
    if constexpr (std::is_void_v<R>) {
        RunErased(code, std::string(chunkName), nullptr, 0);
    } else {
        detail::ErasedResults<R> out;
        RunErased(code, std::string(chunkName), out.Data(), out.Count());
        return out.Take();
    }
}

template <class R, class... A>
R LuaState::CallPath(Miss miss, std::string_view path, A&&... args) {
    const detail::ErasedArgs<A...> in(args...);
    if constexpr (std::is_void_v<R>) {
        CallErased(miss, path, in.Data(), in.Count(), nullptr, 0);
    } else {
        detail::ErasedResults<R> out;
        CallErased(miss, path, in.Data(), in.Count(), out.Data(), out.Count());
        return out.Take();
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
    detail::ErasedResults<T> out;
    GetErased(path, out.Data()[0], false);
    return out.Take();
}

template <class T>
T LuaState::RawGet(std::string_view path) {
    detail::ErasedResults<T> out;
    GetErased(path, out.Data()[0], true);
    return out.Take();
}

template <class V>
bool LuaState::Set(std::string_view path, V&& value) {
    const detail::ErasedArgs<V> in(value);
    return SetErased(path, in.Data()[0]);
}

}  // namespace bridge
