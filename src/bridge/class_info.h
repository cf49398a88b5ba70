#pragma once
// What one VM knows of a bound class: its Lua tables (by registry reference), its bases with
// the pointer casts up to them, and how to find the most derived bound class of a tracked
// object. Made by Class<T> and owned by the VM's VmContext.

#include <string>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

namespace base {
class HandleTarget;
}

namespace bridge::detail {

struct ClassInfo;

struct BaseLink {
    ClassInfo* base;
    void* (*up)(void*);  // derived pointer to base pointer (adjusts for multiple inheritance)
};

struct ClassInfo {
    std::string name;  // as the scripts see it, possibly dotted ("UI.Button")
    const std::type_info* type = nullptr;
    bool tracked = false;        // derives from base::HandleTarget: userdata hold weak handles
    bool hasProperties = false;  // this class or a base has properties or fields
    void* (*fromHandleTarget)(base::HandleTarget*) =
        nullptr;  // exact downcast for most-derived pushes
    std::vector<BaseLink> bases;
    std::vector<ClassInfo*> derived;

    // Registry references, valid while the VM lives.
    int methods = LUA_NOREF;     // instance methods; metatable chains to the bases' tables
    int getters = LUA_NOREF;     // property getters, chained likewise
    int setters = LUA_NOREF;     // property setters; false marks a read-only property
    int classTable = LUA_NOREF;  // the global table: statics, constants, enums, new
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    int metatable = LUA_NOREF;  // metatable of full userdata instances
    int ctype = LUA_NOREF;      // FFI ctype of cdata handles, made on first push
};

}  // namespace bridge::detail
