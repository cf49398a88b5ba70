/*
 * Wraps C++ objects in boxes that Lua can hold, and casts the boxed pointers back along the bound
 * base classes. PushObject picks the bound class that describes the object best, then looks in a
 * per-VM cache table so that a live object keeps one Lua value, and builds a new box only when no
 * cached one fits. PushValueBox instead makes a fresh box with room for the value inside it and
 * bypasses the cache. Both take their classes from the VmContext, so a class must be bound there
 * before its objects are pushed.
 */
#include "bridge/object_box.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "bridge/class_registry.h"
#include "bridge/vm_context.h"

namespace bridge::detail {

namespace {

// Searches the bases depth first, letting each link's up() adjust the pointer, since a base may
// sit at another address than the derived object. The first path that yields a pointer wins; a
// null p is never handed to up() and gives null even when the types match.
void* UpTo(const ClassInfo* c, void* p, const std::type_info& target) {
    if (*c->type == target) return p;
    for (const BaseLink& b : c->bases) {
        if (void* q = UpTo(b.base, p ? b.up(p) : nullptr, target)) return q;
    }
    return nullptr;
}

std::string Demangle(const std::type_info& t) {
    int status = 0;
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && s) ? s : t.name();
    // __cxa_demangle allocates its result with malloc, so it is freed here after the copy; on
    // failure s is null, which free accepts.
    std::free(s);
    return out;
}

// For an object of an unbound class: the deepest bound class below `cls` that it is, found
// by trying the bound subclasses (only on the first push of an object; it is cached after).
ClassInfo* DeepestBound(ClassInfo* cls, base::HandleTarget* t) {
    // Follows the first subclass that accepts the object and does not try its later siblings. A
    // class without fromHandleTarget is passed over together with everything derived from it.
    for (ClassInfo* d : cls->derived) {
        if (d->fromHandleTarget != nullptr && d->fromHandleTarget(t) != nullptr)
            return DeepestBound(d, t);
    }
    return cls;
}

ObjectBox* NewBox(lua_State* L, VmContext* d, ClassInfo* cls, bool cdata) {
    void* mem = nullptr;
    if (cdata) {
        PushCtypeOf(L, cls);
        lua_call(L, 0, 1);
        mem = const_cast<void*>(lua_topointer(L, -1));
    } else {
        mem = lua_newuserdata(L, sizeof(ObjectBox));
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
        lua_setmetatable(L, -2);
    }
    auto* b = new (mem) ObjectBox();
    // ToBox accepts a box only when self equals its own address, so a box is built in place and a
    // byte copy of it elsewhere is not recognised.
    b->self = b;
    b->cls = cls;
    b->type = cls->type;
    b->isCdata = cdata ? 1 : 0;
    return b;
}

}  // namespace

void* CastBox(const ObjectBox* box, const std::type_info& target) {
    // Tests ptr but not the life block; whether a tracked object still exists is for the caller to
    // ask through Alive().
    if (box == nullptr || box->ptr == nullptr) return nullptr;
    return UpTo(box->cls, box->ptr, target);
}

bool IsA(const ClassInfo* from, const ClassInfo* target) {
    if (from == target) return true;
    for (const BaseLink& b : from->bases) {
        if (IsA(b.base, target)) return true;
    }
    return false;
}

bool Derives(const ClassInfo* from, const std::type_info& target) {
    if (*from->type == target) return true;
    for (const BaseLink& b : from->bases) {
        if (Derives(b.base, target)) return true;
    }
    return false;
}

void PushObject(lua_State* L, void* ptr, const std::type_info& staticType,
                base::HandleTarget* tracked, std::shared_ptr<void> owner) {
    VmContext* d = ContextOf(L);
    ClassInfo* cls = d->Find(staticType);
    if (cls == nullptr)
        throw std::logic_error("bridge: class " + Demangle(staticType) + " is not bound");
    void* p = ptr;
    if (tracked != nullptr) {
        // The most derived bound class, so a Component* that is a LuaBehaviour answers as one.
        ClassInfo* md = d->Find(typeid(*tracked));
        if (md == nullptr) md = DeepestBound(cls, tracked);
        // Narrows only if the conversion yields a pointer, and changes cls and p together, because
        // ptr must always point at the object as cls->type.
        if (md != nullptr && md != cls && md->fromHandleTarget != nullptr) {
            if (void* q = md->fromHandleTarget(tracked)) {
                cls = md;
                p = q;
            }
        }
    }
    // The life block is unique for as long as a box holds it, unlike the object's address.
    void* key = tracked != nullptr ? static_cast<void*>(tracked->TargetState().get()) : p;

    lua_rawgeti(L, LUA_REGISTRYINDEX, d->cacheRef);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    // A cached box must be alive and of this class or one derived from it. Untracked objects are
    // keyed by plain address, which a struct shares with its first member: a box of the struct
    // must not answer for the member, so a new box takes over the entry.
    if (ObjectBox* b = ToBox(L, -1); b != nullptr && b->Alive() && IsA(b->cls, cls)) {
        // A box first pushed without an owner adopts one offered later; an owner it already has
        // stays.
        if (owner && !b->owner) b->owner = std::move(owner);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);

    ObjectBox* b = NewBox(L, d, cls, tracked != nullptr && d->useCdata);
    b->ptr = p;
    if (tracked != nullptr) b->life = tracked->TargetState();
    b->owner = std::move(owner);

    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    // The stack is cache, box, key, box, so the cache sits at -4. A stale entry under the same key
    // is overwritten, and removing the cache leaves the box on top.
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void* PushValueBox(lua_State* L, const std::type_info& type, std::size_t size, std::size_t align,
                   void (*destroy)(void*)) {
    VmContext* d = ContextOf(L);
    ClassInfo* cls = d->Find(type);
    if (cls == nullptr) throw std::logic_error("bridge: class " + Demangle(type) + " is not bound");
    // Only alignments stricter than the box's own need spare bytes. For align 32 the slack is 31:
    // if the box ends at 0x1050, the rounding below gives (0x1050 + 0x1f) & ~0x1f = 0x1060. The
    // mask works only for powers of two.
    const std::size_t slack = align > alignof(ObjectBox) ? align - 1 : 0;
    char* mem = static_cast<char*>(lua_newuserdata(L, sizeof(ObjectBox) + slack + size));
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    auto* b = new (mem) ObjectBox();
    b->self = b;
    b->cls = cls;
    b->type = cls->type;
    auto at = reinterpret_cast<std::uintptr_t>(mem + sizeof(ObjectBox));
    at = (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    b->ptr = reinterpret_cast<void*>(at);
    b->destroyValue = destroy;
    return b->ptr;
}

const char* TypeNameAt(lua_State* L, int idx) {
    // Reads only the class record, so the name is available for a destroyed object too.
    if (ObjectBox* b = ToBox(L, idx)) return b->cls->name.c_str();
    return luaL_typename(L, idx);
}

const char* ClassNameOf(lua_State* L, const std::type_info& type) {
    if (ClassInfo* c = ContextOf(L)->Find(type)) return c->name.c_str();
    return "object";
}

}  // namespace bridge::detail
