#pragma once
// The non-template half of class binding: making a class's tables in a VM, linking bases and
// filing members. Class<T> (class.h) calls these; each leaves the stack as it found it except
// where it says it pops.

#include <string_view>
#include <typeinfo>

#include <lua.hpp>

#include "bridge/class_info.h"

namespace base {
class HandleTarget;
}

namespace bridge::detail {

// The class of type `t` in this VM, made (with its global table at the dotted `name`) when new.
ClassInfo* RegisterClass(lua_State* L, const std::type_info& t, std::string_view name, bool tracked,
                         void* (*fromHandleTarget)(base::HandleTarget*));
// Links `cls` to its bound base `base`; the first base also supplies inherited members.
// Throws std::logic_error when the base is not bound yet.
void AddBase(lua_State* L, ClassInfo* cls, const std::type_info& base, void* (*up)(void*));

// Pop the closure on top of the stack into the class's instance methods / static table.
void AddMethod(lua_State* L, ClassInfo* cls, const char* name);
void AddStatic(lua_State* L, ClassInfo* cls, const char* name);
// Pop getter and setter (top; nil for read-only) into the class's property tables.
void AddProperty(lua_State* L, ClassInfo* cls, const char* name);
void AddStaticProperty(lua_State* L, ClassInfo* cls, const char* name);
// Pops the value on top into the class table under `name`.
void AddConstant(lua_State* L, ClassInfo* cls, const char* name);

// Pushes the FFI ctype of the class's cdata handles, making it on first use.
void PushCtypeOf(lua_State* L, ClassInfo* cls);

// "Class:Method" / "Class.Function", kept for the life of the VM.
const char* QualifiedName(lua_State* L, const ClassInfo* cls, std::string_view member,
                          bool instance);

}  // namespace bridge::detail
