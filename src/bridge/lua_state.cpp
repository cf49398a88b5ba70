/*
 * Builds a Lua VM for the host, runs scripts in it and closes it. The constructor opens the
 * libraries, stores helper functions and the caller thread in the registry, and puts script
 * loading behind one reader that require, dofile, loadfile and the C++ file calls share. Most
 * calls from C++ follow one pattern: push the message handler, push a function or resolve a global
 * path, make a protected call, read the results and restore the stack height. Per-VM settings live
 * in the context, while outside references share a life record that Dispose marks dead before it
 * closes the VM.
 */
#include "bridge/lua_state.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bridge/bound_function.h"
#include "bridge/call_support.h"
#include "bridge/class_registry.h"
#include "bridge/global_path.h"
#include "bridge/object_box.h"
#include "bridge/protect.h"
#include "bridge/stack_guard.h"
#include "bridge/vm_context.h"

namespace bridge {

namespace {

using detail::ContextOf;
using detail::VmContext;

// Follows Lua's allocator contract: size 0 frees and returns null, anything else grows or shrinks.
// When realloc fails it returns null and leaves the old block intact, which Lua relies on to
// report being out of memory.
void* Allocate(void*, void* ptr, std::size_t, std::size_t size) {
    if (size == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

// Only an API misuse outside any protected call gets here; there is no safe way on.
int Panic(lua_State* L) {
    const char* m = lua_tostring(L, -1);
    std::fprintf(stderr, "bridge: unprotected Lua error: %s\n", m ? m : "?");
    std::abort();
}

// Message handler of every protected call: keeps the traceback on the C++ side and leaves
// the error value as it was (turned into its __tostring text when it has one).
int Traceback(lua_State* L) {
    // Only a string from __tostring replaces the error value; any other result is dropped by the
    // lua_settop below, so the caller still gets the original value.
    if (lua_type(L, 1) != LUA_TSTRING && luaL_callmeta(L, 1, "__tostring") &&
        lua_type(L, -1) == LUA_TSTRING)
        lua_replace(L, 1);
    lua_settop(L, 1);
    // Level 1 leaves this handler out of the trace. It has to be taken here, because the failing
    // frames are gone once lua_pcall returns.
    luaL_traceback(L, L, nullptr, 1);
    std::size_t n = 0;
    const char* tb = lua_tolstring(L, -1, &n);
    ContextOf(L)->lastTraceback.assign(tb ? tb : "", tb ? n : 0);
    lua_pop(L, 1);
    return 1;
}

// Expects the object and the key in slots 1 and 2. Being a Lua function itself, it can run in a
// protected call, so an error raised by an __index metamethod is caught there.
int GetField(lua_State* L) {
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

// The counterpart for writing: lua_settop cuts or pads the arguments to object, key and value, so
// a missing value becomes nil, and __newindex is honoured.
int SetField(lua_State* L) {
    lua_settop(L, 3);
    lua_settable(L, 1);
    return 0;
}

// (path) -> the value at the dotted global path, nil when a step is not a table.
int ResolvePath(lua_State* L) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    detail::PushPath(L, std::string_view(s ? s : "", s ? len : 0), detail::PathAccess::Honour);
    return 1;
}

// True for nil, for a missing argument and for an object box whose object is no longer alive.
// Other values, false and 0 included, give false.
int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
    } else if (detail::ObjectBox* b = detail::ToBox(L, 1)) {
        lua_pushboolean(L, b->Alive() ? 0 : 1);
    } else {
        lua_pushboolean(L, 0);
    }
    return 1;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, or the loop would not end.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string StripLua(std::string_view name) {
    if (name.size() >= 4 && name.substr(name.size() - 4) == ".lua") name.remove_suffix(4);
    return std::string(name);
}

// The error_code overload keeps a bad path from throwing, directories are turned away, and binary
// mode hands over the bytes unchanged.
std::optional<std::string> ReadDiskFile(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One path for each pattern, in search order: "lua/?.lua" with the name "ui/Main.lua" is first cut
// to "ui/Main" and then gives "lua/ui/Main.lua".
std::vector<std::string> CandidatesOf(const std::vector<std::string>& patterns,
                                      std::string_view name) {
    std::string base = StripLua(name);
    std::vector<std::string> out;
    out.reserve(patterns.size());
    for (const std::string& p : patterns) out.push_back(ReplaceAll(p, "?", base));
    return out;
}

// An installed reader has the final word: when it finds nothing, the disk is not tried. Without
// one, a name starting with '/' bypasses the search paths, and for other names the first readable
// candidate wins.
std::optional<std::string> ReadThrough(const VmContext& d, std::string_view name) {
    if (d.reader) return d.reader(name);
    if (!name.empty() && name.front() == '/') {
        std::string p(name);
        if (p.size() < 4 || p.substr(p.size() - 4) != ".lua") p += ".lua";
        return ReadDiskFile(p);
    }
    for (const std::string& c : CandidatesOf(d.searchPaths, name)) {
        if (auto s = ReadDiskFile(c)) return s;
    }
    return std::nullopt;
}

// Lua takes a leading '@' to mean that the chunk came from a file and shows the rest in messages.
// "ui/Main" and "ui/Main.lua" both become "@ui/Main.lua".
std::string ChunkName(std::string_view name) {
    std::string n(name);
    if (n.size() < 4 || n.substr(n.size() - 4) != ".lua") n += ".lua";
    return "@" + n;
}

// Reads and compiles a script through the reader: 0 with the chunk pushed, 1 with a message
// pushed when the file is missing or does not compile. C++ failures of the reader become
// messages here, so no exception reaches Lua.
int LoadThrough(lua_State* L, std::string_view name, bool* missing) {
    // Sets missing only when the reader found no file, so callers start it at false and can tell
    // an absent script from one that does not compile.
    int status = 0;
    {
        std::string message;
        try {
            auto src = ReadThrough(*ContextOf(L), name);
            if (!src) {
                *missing = true;
                message = "cannot open " + std::string(name);
                status = 1;
            } else {
                std::string chunk = ChunkName(name);
                // luaL_loadbuffer has already pushed its own message, so this returns at once
                // instead of pushing a second one below.
                if (luaL_loadbuffer(L, src->data(), src->size(), chunk.c_str()) != 0) return 1;
            }
        } catch (const std::exception& e) {
            message = e.what();
            status = 1;
        }
        if (status != 0) lua_pushlstring(L, message.data(), message.size());
    }
    return status;
}

// The file name argument of dofile and loadfile, as luaL_checkstring takes it.
const char* FileNameArg(lua_State* L, const char* function) {
    // lua_tostring also accepts a number and turns it into a string in its slot, so only other
    // types reach the throw.
    const char* name = lua_tostring(L, 1);
    if (name == nullptr)
        throw ScriptError(std::string("bad argument #1 to '") + function +
                          "' (string expected, got " + luaL_typename(L, 1) + ")");
    return name;
}

// Pops the message LoadThrough left and throws it.
[[noreturn]] void ThrowLoadError(lua_State* L) {
    // The text is copied before the pop, since Lua may collect the string once it is off the
    // stack.
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    throw std::runtime_error(message);
}

// package.loaders entry: finds modules through the reader.
int Searcher(lua_State* L) {
    return detail::Protect(L, [&]() -> int {
        const char* requested = lua_tostring(L, 1);
        std::string name = requested ? requested : "";
        // Module names use dots for folders: "ui.panel" is looked up as "ui/panel".
        std::replace(name.begin(), name.end(), '.', '/');
        bool missing = false;
        if (LoadThrough(L, name, &missing) == 0) return 1;
        // For a missing file the searcher returns a string. require adds it to its "module not
        // found" message and tries the next loader, whereas a script that does not compile throws
        // and ends the search.
        if (missing) {
            lua_pushfstring(L, "\n\tno file '%s' through the script reader", name.c_str());
            return 1;
        }
        std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw std::runtime_error("error loading module '" + name + "':\n\t" + why);
    });
}

int DoFileFn(lua_State* L) {
    detail::Protect(L, [&]() -> int {
        const char* name = FileNameArg(L, "dofile");
        lua_settop(L, 1);
        bool missing = false;
        if (LoadThrough(L, name, &missing) != 0) ThrowLoadError(L);
        return 0;
    });
    // The chunk runs after Protect has returned, so a script error raised in it does not unwind
    // through the C++ lambda above.
    lua_call(L, 0, LUA_MULTRET);
    // Slot 1 still holds the name and the results replaced the chunk above it: two results leave a
    // height of 3, and 2 is returned.
    return lua_gettop(L) - 1;
}

int LoadFileFn(lua_State* L) {
    return detail::Protect(L, [&]() -> int {
        const char* name = FileNameArg(L, "loadfile");
        lua_settop(L, 1);
        bool missing = false;
        if (LoadThrough(L, name, &missing) != 0) {
            // Puts nil beneath the message, giving the usual pair of nil and message instead of an
            // error.
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        return 1;
    });
}

// The VM's own load or loadstring (upvalue 1), with the mode forced to text once the VM holds a
// script from outside the installed package. A precompiled string is refused with a message
// that names the rule rather than LuaJIT's "wrong mode".
int TextOnlyLoadFn(lua_State* L) {
    // The flag is read on each call, so a restriction set after the VM was built also governs
    // functions that scripts saved earlier.
    if (ContextOf(L)->textChunksOnly) {
        std::size_t size = 0;
        const char* chunk = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
        if (chunk != nullptr) {
            std::string_view text(chunk, size);
            // A UTF-8 byte order mark is passed over first, so the escape byte that opens a
            // precompiled chunk is recognised behind it too.
            if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
            if (!text.empty() && text.front() == '\x1b') {
                lua_pushnil(L);
                lua_pushliteral(L,
                                "refusing a precompiled chunk: scripts outside the installed "
                                "package load text only");
                return 2;
            }
        }
        // Slots are padded up to the mode so that slot 3 can be replaced. Whatever mode the script
        // gave is overwritten, while a fourth argument, the environment, is kept. Reader
        // functions, which the string test above does not cover, are held to text by this mode.
        if (lua_gettop(L) < 3) lua_settop(L, 3);
        lua_pushliteral(L, "t");
        lua_replace(L, 3);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the global function `name` by TextOnlyLoadFn around it.
void WrapLoad(lua_State* L, const char* name) {
    // A name that holds no function is left alone. Otherwise the original survives only as the
    // closure's upvalue here, and the global leads to the wrapper.
    lua_getglobal(L, name);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, &TextOnlyLoadFn, 1);
    lua_setglobal(L, name);
}

// Lookup goes through M first, then calls the getter in G. The test against nil lets a member
// whose value is false be returned. For writes, a function in S is the setter, false marks a
// read-only property and nil an unknown one. Error level 2 puts the blame on the script line that
// made the assignment.
constexpr const char* kMakeIndex = R"lua(
local error, tostring = error, tostring
return function(M, G, S, name)
  local function index(o, k)
    local m = M[k]
    if m ~= nil then return m end
    local g = G[k]
    if g ~= nil then return g(o) end
    return nil
  end
  local function newindex(o, k, v)
    local s = S[k]
    if s then return s(o, v) end
    if s == false then error("property '" .. tostring(k) .. "' of '" .. name .. "' is read-only", 2) end
    error("no writable member '" .. tostring(k) .. "' in '" .. name .. "'", 2)
  end
  return index, newindex
end
)lua";

// Receives the caller thread as its argument and wraps coroutine.running. Other coroutines are
// still reported as they are.
constexpr const char* kHideCaller = R"lua(
local T = ...
local running = coroutine.running
coroutine.running = function()
  local co = running()
  if co == T then return nil end
  return co
end
)lua";

// Makes a struct of 64-bit words, so words = 2 gives 16 bytes. Each evaluation of the struct text
// creates a distinct type, which matters because ffi.metatype can be set only once for a type.
constexpr const char* kMakeCtype = R"lua(
local ffi = require("ffi")
return function(words, mt)
  return ffi.metatype(ffi.typeof("struct { uint64_t raw[" .. words .. "]; }"), mt)
end
)lua";

// Runs a chunk that returns one value and keeps it in the registry; LUA_NOREF on failure.
int RefChunk(lua_State* L, const char* code, const char* name) {
    // Loading and running both leave exactly one message on failure, so a single pop balances the
    // stack in either case.
    if (luaL_loadbuffer(L, code, std::strlen(code), name) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int RefFunction(lua_State* L, lua_CFunction f) {
    lua_pushcfunction(L, f);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Incremented before use, so the first VM gets 1. Being atomic, it gives VMs created on different
// threads different numbers.
std::atomic<std::uint64_t> g_generation{0};

}  // namespace

namespace detail {

// Returns the height before the push. The handler is then at base + 1 and the function goes to
// base + 2, which is also where the first result lands.
int PushHandlerOf(lua_State* L) {
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ContextOf(L)->life->tracebackRef);
    return base;
}

}  // namespace detail

LuaState::LuaState() : LuaState(Options{}) {}

LuaState::LuaState(Options options) : context_(std::make_unique<VmContext>()) {
    L_ = lua_newstate(&Allocate, context_.get());
    if (L_ == nullptr) throw std::runtime_error("bridge: cannot create a Lua state");
    lua_atpanic(L_, &Panic);
    luaL_openlibs(L_);

    VmContext& d = *context_;
    d.life = std::make_shared<detail::VmLife>();
    d.life->L = L_;
    d.life->context = &d;
    d.life->alive = true;
    d.life->generation = ++g_generation;
    // The handler must be stored before the caller thread is set up, since that thread receives it
    // just below.
    d.life->tracebackRef = RefFunction(L_, &Traceback);
    d.life->caller = lua_newthread(L_);
    // The registry reference keeps the thread from being collected; the plain pointer in the life
    // record would not.
    d.callerRef = luaL_ref(L_, LUA_REGISTRYINDEX);
    // The handler stays in slot 1 for good: LuaFunction passes 1 as the handler index and cuts the
    // stack back to 1 after a successful call.
    lua_rawgeti(d.life->caller, LUA_REGISTRYINDEX, d.life->tracebackRef);
    // Code called back from C++ runs on the caller thread; to scripts it must look like the
    // main thread, where coroutine.running() is nil.
    if (luaL_loadbuffer(L_, kHideCaller, std::strlen(kHideCaller), "=bridge.caller") != 0)
        throw std::runtime_error("bridge: cannot set up the caller thread");
    lua_rawgeti(L_, LUA_REGISTRYINDEX, d.callerRef);
    if (lua_pcall(L_, 1, 0, 0) != 0)
        throw std::runtime_error("bridge: cannot set up the caller thread");
    d.getFieldRef = RefFunction(L_, &GetField);
    d.setFieldRef = RefFunction(L_, &SetField);
    d.resolveRef = RefFunction(L_, &ResolvePath);

    // A table with weak values: an entry does not keep its value alive, so caching an object does
    // not stop the collector from taking it.
    lua_newtable(L_);
    lua_createtable(L_, 0, 1);
    lua_pushstring(L_, "v");
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    d.cacheRef = luaL_ref(L_, LUA_REGISTRYINDEX);

    d.makeIndexRef = RefChunk(L_, kMakeIndex, "=bridge.index");
    if (d.makeIndexRef == LUA_NOREF)
        throw std::runtime_error("bridge: cannot build the index helpers");
    // These handles are optional. If the helper chunk fails, for instance because ffi cannot be
    // loaded, useCdata stays false and construction goes on, unlike for the index helpers above.
    if (options.cdataHandles) {
        d.makeCtypeRef = RefChunk(L_, kMakeCtype, "=bridge.ctype");
        d.useCdata = d.makeCtypeRef != LUA_NOREF;
    }

    // Scripts are found only through the reader: preload first, then ours.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "loaders");
    // Loader 1 is the stock lookup in package.preload. It is carried into a new table of two
    // entries, and the standard searchers for Lua files and C libraries are left behind with the
    // old one.
    lua_rawgeti(L_, -1, 1);
    lua_createtable(L_, 2, 0);
    lua_insert(L_, -2);
    lua_rawseti(L_, -2, 1);
    lua_pushcfunction(L_, &Searcher);
    lua_rawseti(L_, -2, 2);
    lua_setfield(L_, -3, "loaders");
    lua_pop(L_, 2);
    lua_register(L_, "dofile", &DoFileFn);
    lua_register(L_, "loadfile", &LoadFileFn);
    WrapLoad(L_, "load");
    WrapLoad(L_, "loadstring");

    lua_createtable(L_, 0, 1);
    lua_pushcfunction(L_, &IsNull);
    lua_setfield(L_, -2, "IsNull");
    lua_setglobal(L_, "bridge");

    lua_settop(L_, 0);
}

LuaState::~LuaState() {
    Dispose();
}

void LuaState::Dispose() {
    // Makes a second call harmless, including the one from the destructor after an explicit
    // Dispose.
    if (L_ == nullptr) return;
    // References and objects finalized while the VM closes must see it as gone already.
    context_->life->alive = false;
    // The context is freed only after lua_close, because finalizers and the handler can still look
    // it up while the VM closes.
    lua_close(L_);
    L_ = nullptr;
    context_.reset();
    started_ = false;
}

bool LuaState::UsesCdataHandles() const {
    return context_ && context_->useCdata;
}

void LuaState::AddSearchPath(std::string_view dir) {
    std::string p(dir);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p.back() != '/') p += '/';
    p += "?.lua";
    auto& paths = context_->searchPaths;
    if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(std::move(p));
}

const std::vector<std::string>& LuaState::SearchPaths() const {
    return context_->searchPaths;
}

std::vector<std::string> LuaState::Candidates(std::string_view name) const {
    return CandidatesOf(context_->searchPaths, name);
}

void LuaState::SetFileReader(FileReader reader) {
    context_->reader = std::move(reader);
}

std::optional<std::string> LuaState::ReadFile(std::string_view name) const {
    return ReadThrough(*context_, name);
}

// Nothing in this class clears the flag again, so the restriction lasts until the VM is disposed.
void LuaState::RestrictLoadToText() {
    context_->textChunksOnly = true;
}

bool LuaState::LoadRestrictedToText() const {
    return context_ && context_->textChunksOnly;
}

void LuaState::SetLogger(Logger logger) {
    context_->logger = std::move(logger);
}

void LuaState::Log(LogLevel level, std::string_view message) const {
    // Without a logger, or after Dispose, messages go to stderr. The length is passed to the
    // format there because a string_view need not end in a null.
    if (context_ && context_->logger) {
        context_->logger(level, message);
        return;
    }
    const char* tag = level == LogLevel::Error     ? "error"
                      : level == LogLevel::Warning ? "warning"
                                                   : "info";
    std::fprintf(stderr, "[lua %s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
}

void LuaState::Start() {
    if (started_) return;
    // If Require throws, started_ stays false and a later Start tries again.
    Require("routines");
    started_ = true;
}

// On success the compiled chunk is left on the stack for the caller to run. The error carries no
// traceback, since nothing has run yet.
void LuaState::Load(std::string_view code, const std::string& chunkName) {
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "syntax error";
        lua_pop(L_, 1);
        throw LuaError(std::move(message));
    }
}

std::string LuaState::ChunkNameFor(std::string_view name) const {
    return ChunkName(name);
}

// Goes through the global require, so a module already loaded comes from package.loaded and is not
// run again. The reference is taken before the stack is cut, and so outlives it.
LuaRef LuaState::Require(std::string_view module) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    lua_getglobal(L_, "require");
    lua_pushlstring(L_, module.data(), module.size());
    detail::CallProtected(L_, base, 1, 1);
    LuaRef r = LuaRef::FromStack(L_, -1);
    lua_settop(L_, base);
    return r;
}

// Needs the handler pushed just before and leaves the value at base + 2. Resolving happens in a
// protected call because a step of the path may run an __index metamethod that raises an error.
void LuaState::PushPath(std::string_view path) {
    const int base = lua_gettop(L_) - 1;  // the handler sits on top
    lua_rawgeti(L_, LUA_REGISTRYINDEX, context_->resolveRef);
    lua_pushlstring(L_, path.data(), path.size());
    detail::CallProtected(L_, base, 1, 1);
}

bool LuaState::HasFunction(std::string_view path) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    PushPath(path);
    // Checks the type alone, so a table made callable through __call does not count.
    bool is = lua_type(L_, -1) == LUA_TFUNCTION;
    lua_settop(L_, base);
    return is;
}

LuaFunction LuaState::GetFunction(std::string_view path) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    PushPath(path);
    LuaFunction f = LuaFunction::FromStack(L_, -1);
    lua_settop(L_, base);
    return f;
}

void LuaState::RunErased(std::string_view code, const std::string& chunkName,
                         const detail::ErasedResult* results, int nresults) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    Load(code, chunkName);
    // Stack: base+1 handler, base+2 chunk.
    detail::CallProtected(L_, base, 0, nresults);
    // The results take the chunk's place: with a base of 0 and two results, they are in slots 2
    // and 3 above the handler in slot 1.
    detail::ReadErasedResults(L_, base + 2, results, nresults);
    lua_settop(L_, base);
}

void LuaState::DoFileErased(std::string_view name, const detail::ErasedResult* results,
                            int nresults) {
    // The whole source is read before the VM's stack is touched, so a missing file leaves nothing
    // to restore.
    auto src = ReadFile(name);
    if (!src) throw LuaError("cannot open " + std::string(name));
    RunErased(*src, ChunkNameFor(name), results, nresults);
}

void LuaState::CallErased(Miss miss, std::string_view path, const detail::ErasedArg* args,
                          int nargs, const detail::ErasedResult* results, int nresults) {
    StackGuard guard(L_);
    const int base = detail::PushHandlerOf(L_);
    PushPath(path);
    // The lookup succeeded but found no function. The results are left as the caller set them, and
    // Miss decides only whether this is logged.
    if (lua_type(L_, -1) != LUA_TFUNCTION) {
        lua_settop(L_, base);
        if (miss == Miss::Log)
            Log(LogLevel::Error, "Lua function '" + std::string(path) + "' does not exist");
        return;
    }
    detail::PushErasedArgs(L_, args, nargs, base);
    detail::CallProtected(L_, base, nargs, nresults);
    detail::ReadErasedResults(L_, base + 2, results, nresults);
    lua_settop(L_, base);
}

void LuaState::GetErased(std::string_view path, const detail::ErasedResult& result, bool raw) {
    StackGuard guard(L_);
    // Raw access skips metamethods, so no script code runs and no handler is pushed. The branches
    // therefore leave different heights, which is why the end restores the guard's height instead
    // of popping a fixed number.
    if (raw) {
        detail::PushPath(L_, path, detail::PathAccess::Raw);
    } else {
        detail::PushHandlerOf(L_);
        PushPath(path);
    }
    detail::ReadErased(L_, -1, result);
    lua_settop(L_, guard.Top());
}

bool LuaState::SetErased(std::string_view path, const detail::ErasedArg& value) {
    StackGuard guard(L_);
    // Splits the path into its parent and last key: for "game.ui.scale" the parent is game.ui and
    // the key "scale". Without a usable parent nothing is written.
    const auto last = detail::PushParentOf(L_, path, detail::PathAccess::Raw);
    if (!last) return false;
    lua_pushlstring(L_, last->data(), last->size());
    detail::PushErased(L_, value);
    // A raw write bypasses __newindex. It pops the key and value, leaving the parent for the
    // lua_pop below.
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    return true;
}

LuaTable LuaState::Globals() const {
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    LuaTable t = LuaTable::FromStack(L_, -1);
    lua_pop(L_, 1);
    return t;
}

LuaTable LuaState::NewTable() {
    lua_newtable(L_);
    LuaTable t = LuaTable::FromStack(L_, -1);
    lua_pop(L_, 1);
    return t;
}

void LuaState::Collect() {
    if (L_ != nullptr) lua_gc(L_, LUA_GCCOLLECT, 0);
}

// Compiles without running, so the script has no side effects. An empty result means the code
// compiled.
std::optional<std::string> LuaState::CheckSyntax(std::string_view code, std::string_view name) {
    const std::string chunk = ChunkName(name);
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunk.c_str()) != 0) {
        std::string message = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "syntax error";
        lua_pop(L_, 1);
        return message;
    }
    lua_pop(L_, 1);
    return std::nullopt;
}

// Counts boxes through the weak cache, so objects that scripts have dropped still show until a
// collection clears them; calling Collect first gives a closer figure. Boxes without a life record
// are skipped.
LuaState::HeldObjects LuaState::HeldObjectCounts() const {
    HeldObjects held;
    if (L_ == nullptr) return held;
    detail::VmContext* d = detail::ContextOf(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, d->cacheRef);
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
        const detail::ObjectBox* box = detail::ToBox(L_, -1);
        if (box != nullptr && box->life) {
            if (box->Alive() && box->cls != nullptr)
                ++held.alive[box->cls->name];
            else if (!box->Alive())
                ++held.destroyed;
        }
        // Pops the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
    return held;
}

std::size_t LuaState::MemoryBytes() const {
    // Lua reports whole kilobytes and the remaining bytes separately: 300 and 512 give 300 * 1024
    // + 512 = 307712.
    return static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024u +
           static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

void LuaState::ClearStack() {
    // Empties only the main thread's stack. Values held through a LuaRef stay in the registry, and
    // the caller thread keeps its handler.
    lua_settop(L_, 0);
}

}  // namespace bridge
