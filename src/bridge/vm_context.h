#pragma once
// Everything one VM keeps on the C++ side. It is the allocator's user pointer, so any thread of
// the VM finds it with one call (lua_getallocf) instead of a registry lookup.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "bridge/class_info.h"
#include "bridge/vm_life.h"

namespace bridge {
enum class LogLevel;
}

namespace bridge::detail {

struct VmContext {
    std::shared_ptr<VmLife> life;
    bool useCdata = false;  // tracked objects cross as FFI cdata handles

    std::function<std::optional<std::string>(std::string_view)> reader;
    // Set once a script from outside the installed package is in the VM: from then on load and
    // loadstring take text chunks only.
    bool textChunksOnly = false;
    std::vector<std::string> searchPaths;
    std::function<void(LogLevel, std::string_view)> logger;

    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes;
    std::deque<std::string> names;  // stable storage for bound function names

    int tracebackRef = LUA_NOREF;    // the message handler of every protected call
    int callerRef = LUA_NOREF;       // anchors life->caller
    int cacheRef = LUA_NOREF;        // weak-valued table: object key -> its one userdata
    int bindingMetaRef = LUA_NOREF;  // metatable that finalizes binding userdata
    int getFieldRef = LUA_NOREF;     // protected table read (honours metamethods)
    int setFieldRef = LUA_NOREF;     // protected table write
    int resolveRef = LUA_NOREF;      // dotted-path lookup
    int makeIndexRef = LUA_NOREF;    // builds __index/__newindex closures for classes
    int makeCtypeRef = LUA_NOREF;    // builds an FFI ctype with a metatable
    std::string lastTraceback;       // set by the message handler, read right after the call
    // The message of the exception a bound call failed with, between leaving the catch block
    // and raising it as a Lua error (see protect.h).
    std::string pendingError;
    bool errorAtScriptPosition = false;
    bool errorMessageLost = false;  // copying the message ran out of memory

    ClassInfo* Find(const std::type_info& t) const {
        auto it = classes.find(std::type_index(t));
        return it == classes.end() ? nullptr : it->second.get();
    }
    const char* Intern(std::string s) { return names.emplace_back(std::move(s)).c_str(); }
};

inline VmContext* ContextOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<VmContext*>(ud);
}

}  // namespace bridge::detail
