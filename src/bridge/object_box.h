#pragma once
// The payload of every object that crosses into Lua. A tracked object (base::HandleTarget) is held
// by its weak handle parts (pointer and life block), a shared object by a shared_ptr, a value
// by an inline copy. The same box layout lives in a full userdata or, for tracked objects when
// the FFI is there, in a cdata, whose `== nil` test can answer true once the object is gone.
//
// `magic` and `self` let C code recognise a box in a userdata or cdata of unknown origin.

#include <cstdint>
#include <memory>
#include <typeinfo>

#include <lua.hpp>

#include "base/handle.h"
#include "bridge/class_info.h"

namespace bridge::detail {

struct ObjectBox {
    static constexpr std::uint32_t kMagic = 0xB7A1D6E5u;

    std::uint32_t magic = kMagic;
    std::uint32_t isCdata = 0;
    ObjectBox* self = nullptr;
    ClassInfo* cls = nullptr;
    const std::type_info* type = nullptr;     // cls->type, kept here for the one-load self check
    void* ptr = nullptr;                      // points at the object as cls->type
    std::shared_ptr<base::HandleState> life;  // tracked objects
    std::shared_ptr<void> owner;              // shared objects and objects Lua created
    void (*destroyValue)(void*) = nullptr;    // inline values

    bool Alive() const { return ptr != nullptr && (!life || life->alive); }
};

// The box at `idx`, or nullptr when the value is not one of ours.
inline ObjectBox* ToBox(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (p != nullptr) {
        if (lua_objlen(L, idx) < sizeof(ObjectBox)) return nullptr;
    } else if (lua_type(L, idx) == 10 /* cdata */) {
        p = const_cast<void*>(lua_topointer(L, idx));
        if (p == nullptr) return nullptr;
    } else {
        return nullptr;
    }
    auto* b = static_cast<ObjectBox*>(p);
    return (b->magic == ObjectBox::kMagic && b->self == b) ? b : nullptr;
}

// The same for a value that is likely a cdata handle (the self of a tracked class's member):
// one Lua API call fewer when it is, one more when it is a userdata.
inline ObjectBox* ToBoxLikelyCdata(lua_State* L, int idx) {
    if (lua_type(L, idx) != 10 /* cdata */) return ToBox(L, idx);
    auto* b = static_cast<ObjectBox*>(const_cast<void*>(lua_topointer(L, idx)));
    return (b != nullptr && b->magic == ObjectBox::kMagic && b->self == b) ? b : nullptr;
}

// The box's object as `target`, walking the base links; nullptr when unrelated.
void* CastBox(const ObjectBox* box, const std::type_info& target);
// Whether class `from` is `target` or derives from it (no pointer is touched, so it is safe
// for destroyed objects).
bool IsA(const ClassInfo* from, const ClassInfo* target);
bool Derives(const ClassInfo* from, const std::type_info& target);

// Pushes an object whose static type is `staticType`. For a tracked object `tracked` is its
// HandleTarget base; `owner` keeps a shared object alive. Reuses the one userdata already made for
// the same object. Throws std::logic_error when the class is not bound in this VM.
void PushObject(lua_State* L, void* ptr, const std::type_info& staticType,
                base::HandleTarget* tracked, std::shared_ptr<void> owner);
// Pushes a new userdata holding a value of `size`/`align` bytes; returns the storage for the
// caller to construct into, and sets the box's destructor hook.
void* PushValueBox(lua_State* L, const std::type_info& type, std::size_t size, std::size_t align,
                   void (*destroy)(void*));

// The name a script would know the value's type by: the class name for our objects.
const char* TypeNameAt(lua_State* L, int idx);
// The bound name of a C++ type in this VM, or a generic word.
const char* ClassNameOf(lua_State* L, const std::type_info& type);

}  // namespace bridge::detail
