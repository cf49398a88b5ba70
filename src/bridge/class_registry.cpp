/*
 * Builds the Lua side of bound classes and files their members in it. RegisterClass creates the
 * member tables, the global class table and the instance metatable, keeps them as registry
 * references in a ClassInfo, and gives that ClassInfo to the VM's context. AddBase then chains a
 * class's tables to those of its first base, which must already be registered. The chains are
 * followed at lookup time, so members filed in a base after linking are still found. Scripts reach
 * static members through closures that carry the ClassInfo pointer, and instances through the
 * shared metamethods.
 */
#include "bridge/class_registry.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/bound_function.h"
#include "bridge/global_path.h"
#include "bridge/invoke.h"
#include "bridge/object_box.h"
#include "bridge/protect.h"
#include "bridge/vm_context.h"

namespace bridge::detail {

namespace {

int NewRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// ---- instance metamethods (shared by userdata and cdata) ----

int BoxToString(lua_State* L) {
    // ToBox gives null for a value that is not a box, and such a value still gets a plain text
    // here instead of an error.
    ObjectBox* b = ToBox(L, 1);
    if (b == nullptr) {
        lua_pushstring(L, "object");
    } else if (b->Alive()) {
        lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
    } else {
        lua_pushfstring(L, "%s (destroyed)", b->cls->name.c_str());
    }
    return 1;
}

// For cdata LuaJIT calls this for `obj == nil` too; a destroyed object then equals nil.
int BoxEq(lua_State* L) {
    ObjectBox* x = ToBox(L, 1);
    ObjectBox* y = ToBox(L, 2);
    bool eq = false;
    if (x != nullptr && y != nullptr) {
        // Boxes sharing one life token are equal even if their pointers differ. Pointers decide
        // only when neither box has a token, so a box with a token never equals one without.
        eq =
            x == y || (x->life && x->life == y->life) || (!x->life && !y->life && x->ptr == y->ptr);
    } else if (x != nullptr && lua_isnil(L, 2)) {
        eq = !x->Alive();
    } else if (y != nullptr && lua_isnil(L, 1)) {
        eq = !y->Alive();
    }
    lua_pushboolean(L, eq ? 1 : 0);
    return 1;
}

// Lua frees the memory without running C++ destructors, so both the held value and the box are
// destroyed by hand. The value goes first because its pointer and destroy function are read from
// the box.
int BoxGc(lua_State* L) {
    ObjectBox* b = ToBox(L, 1);
    if (b == nullptr) return 0;
    if (b->destroyValue != nullptr && b->ptr != nullptr) b->destroyValue(b->ptr);
    b->~ObjectBox();
    b->magic = 0;
    b->self = nullptr;
    return 0;
}

// ---- class table metamethods ----

int StaticIndex(lua_State* L) {
    // Runs only for keys the class table itself lacks. A static getter wins, the class's own or
    // one inherited through the chain; otherwise the whole lookup repeats on the first base's
    // class table, which may climb further.
    auto* c = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticGetters);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    // The test is on the getter, not on its result, so a property whose value is nil still ends
    // the search here.
    if (!lua_isnil(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pop(L, 2);
    if (!c->bases.empty()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->bases.front().base->classTable);
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        return 1;
    }
    return 0;
}

int StaticNewIndex(lua_State* L) {
    auto* c = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticSetters);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    if (lua_type(L, -1) == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    // AddPair stores false for a read-only property, while an unknown key gives nil. The
    // difference must be read before lua_settop drops the looked-up value, and it picks the error
    // message.
    const bool readOnly = lua_type(L, -1) == LUA_TBOOLEAN;
    lua_settop(L, 3);
    return Protect(L, [&]() -> int {
        const std::string key =
            lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
        if (readOnly)
            throw ScriptError("static property '" + key + "' of '" + c->name + "' is read-only");
        throw ScriptError("no static member '" + key + "' in '" + c->name + "'");
    });
}

int StaticCall(lua_State* L) {
    auto* c = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The lookup honours __index, so a "new" found through the first base serves as well.
    lua_getfield(L, 1, "new");
    if (lua_isnil(L, -1))
        return Protect(L,
                       [&]() -> int { throw ScriptError("'" + c->name + "' has no constructor"); });
    // Putting the constructor over the class table in slot 1 lines up the call. For Class(3, 4)
    // the stack goes from class, 3, 4, new to new, 3, 4, which is a call with two arguments. The
    // call consumes all of it, so the final stack top is the number of results.
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Pushes the Lua __index and __newindex closures over the class's member tables.
void PushIndexPair(lua_State* L, ClassInfo* c) {
    VmContext* d = ContextOf(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, d->makeIndexRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->methods);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->getters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->setters);
    lua_pushstring(L, c->name.c_str());
    lua_call(L, 4, 2);
}

// PushIndexPair leaves __index below __newindex, so the top one is stored first. Without
// propertyIndex the __index closure is dropped and the methods table takes its place.
void FillInstanceMeta(lua_State* L, ClassInfo* c, bool propertyIndex) {
    // Stack: metatable.
    PushIndexPair(L, c);
    lua_setfield(L, -3, "__newindex");
    if (propertyIndex) {
        lua_setfield(L, -2, "__index");
    } else {
        lua_pop(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->methods);
        lua_setfield(L, -2, "__index");
    }
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, c->name.c_str());
    lua_setfield(L, -2, "__name");
}

// Userdata metatables index methods straight from the methods table (the quickest lookup)
// until the class or a base gains a property; then they switch to the Lua closure that also
// reads getters.
void MarkHasProperties(lua_State* L, ClassInfo* c) {
    // Stops the walk at a class already switched, such as one reached twice through two bases. The
    // flag is also what AddBase reads to switch classes linked later.
    if (c->hasProperties) return;
    c->hasProperties = true;
    lua_rawgeti(L, LUA_REGISTRYINDEX, c->metatable);
    PushIndexPair(L, c);
    lua_pop(L, 1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    for (ClassInfo* dc : c->derived) MarkHasProperties(L, dc);
}

// Lua consults __index only when the raw entry is nil, so a derived entry hides the base's one of
// the same name, even when it is false.
void Chain(lua_State* L, int derivedRef, int baseRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, derivedRef);
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

}  // namespace

ClassInfo* RegisterClass(lua_State* L, const std::type_info& t, std::string_view name, bool tracked,
                         void* (*fromHandleTarget)(base::HandleTarget*)) {
    VmContext* d = ContextOf(L);
    // A repeated registration returns the existing class unchanged and ignores the other
    // arguments.
    if (ClassInfo* c = d->Find(t)) return c;
    auto info = std::make_unique<ClassInfo>();
    ClassInfo* c = info.get();
    c->name = std::string(name);
    c->type = &t;
    c->tracked = tracked;
    c->fromHandleTarget = fromHandleTarget;
    c->methods = NewRef(L);
    c->getters = NewRef(L);
    c->setters = NewRef(L);
    c->staticGetters = NewRef(L);
    c->staticSetters = NewRef(L);

    PushPath(L, name, PathAccess::RawCreate);
    lua_createtable(L, 0, 3);
    // The closures hold the raw ClassInfo pointer. It stays good when the unique_ptr moves into
    // the context below, since the move does not relocate the object.
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &StaticNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, &StaticCall, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    c->classTable = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    FillInstanceMeta(L, c, false);
    c->metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    d->classes.emplace(std::type_index(t), std::move(info));
    return c;
}

void AddBase(lua_State* L, ClassInfo* cls, const std::type_info& base, void* (*up)(void*)) {
    ClassInfo* b = ContextOf(L)->Find(base);
    if (b == nullptr)
        throw std::logic_error("bridge: base class of " + cls->name + " is not bound yet");
    // Linking the same base twice changes nothing.
    for (const BaseLink& l : cls->bases)
        if (l.base == b) return;
    cls->bases.push_back({b, up});
    b->derived.push_back(cls);
    // A table has a single __index chain, so only the first base supplies members by lookup.
    // Further bases are recorded just as links with their casts.
    if (cls->bases.size() == 1) {
        Chain(L, cls->methods, b->methods);
        Chain(L, cls->getters, b->getters);
        Chain(L, cls->setters, b->setters);
        Chain(L, cls->staticGetters, b->staticGetters);
        Chain(L, cls->staticSetters, b->staticSetters);
        // Covers properties the base had before linking; later ones arrive through the base's
        // derived list.
        if (b->hasProperties) MarkHasProperties(L, cls);
    }
}

void AddMethod(lua_State* L, ClassInfo* cls, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methods);
    // Puts the table below the closure, where AddFunction is told to find it at -2.
    lua_insert(L, -2);
    AddFunction(L, -2, name);
    lua_pop(L, 1);
}

void AddStatic(lua_State* L, ClassInfo* cls, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
    lua_insert(L, -2);
    AddFunction(L, -2, name);
    lua_pop(L, 1);
}

namespace {
void AddPair(lua_State* L, int getters, int setters, const char* name) {
    // Stack: getter, setter|nil.
    lua_rawgeti(L, LUA_REGISTRYINDEX, getters);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, setters);
    // Storing nil would leave no entry at all: the property would look unknown, or an inherited
    // setter would show through. False prevents both.
    if (lua_isnil(L, -2))
        lua_pushboolean(L, 0);
    else
        lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 3);
}
}  // namespace

void AddProperty(lua_State* L, ClassInfo* cls, const char* name) {
    AddPair(L, cls->getters, cls->setters, name);
    MarkHasProperties(L, cls);
}

void AddStaticProperty(lua_State* L, ClassInfo* cls, const char* name) {
    AddPair(L, cls->staticGetters, cls->staticSetters, name);
}

void AddConstant(lua_State* L, ClassInfo* cls, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
    lua_pushstring(L, name);
    lua_pushvalue(L, -3);
    // A raw set is needed because an ordinary one would run StaticNewIndex, which refuses names
    // without a static setter.
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void PushCtypeOf(lua_State* L, ClassInfo* cls) {
    if (cls->ctype == LUA_NOREF) {
        VmContext* d = ContextOf(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, d->makeCtypeRef);
        // The box size in 8-byte units, rounded up: 60 bytes give 67 / 8 = 8 units, and 64 bytes
        // give 71 / 8 = 8.
        lua_pushinteger(L, static_cast<lua_Integer>((sizeof(ObjectBox) + 7) / 8));
        // A metatype's metatable must not change once made, so cdata always index through the
        // closure, which reads the (still growable) member tables.
        lua_newtable(L);
        FillInstanceMeta(L, cls, true);
        lua_call(L, 2, 1);
        cls->ctype = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->ctype);
}

const char* QualifiedName(lua_State* L, const ClassInfo* cls, std::string_view member,
                          bool instance) {
    // The joined string is a temporary, so the returned pointer must come from the context's
    // interned copy. "UI.Button" and "Click" give "UI.Button:Click" for an instance member.
    return ContextOf(L)->Intern(cls->name + (instance ? ":" : ".") + std::string(member));
}

}  // namespace bridge::detail
