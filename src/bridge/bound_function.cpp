/*
 * Finds the binding data behind a Lua closure, finalizes it, and resolves overloads. AddFunction
 * files a closure under a name and merges it with a bound function already there into an
 * OverloadSet, whose Invoke tries the candidates in the order they were added. Candidates are raw
 * pointers into userdata owned by Lua, so each set closure carries an anchor table as upvalue 2
 * that keeps the candidates' closures alive.
 */
#include "bridge/bound_function.h"

#include <stdexcept>
#include <string>

#include "bridge/invoke.h"
#include "bridge/object_box.h"
#include "bridge/protect.h"
#include "bridge/vm_context.h"

namespace bridge::detail {

namespace {

// Returns nullptr for Lua functions and foreign C closures, and leaves the stack as it was.
BoundFunction* DataOfClosure(lua_State* L, int idx) {
    if (lua_tocfunction(L, idx) == nullptr) return nullptr;
    if (lua_getupvalue(L, idx, 1) == nullptr) return nullptr;
    BoundFunction* f = nullptr;
    // The size is tested before the magic, so a smaller userdata is never read past its end; a
    // light userdata has length 0 and fails too.
    if (void* p = lua_touserdata(L, -1);
        p != nullptr && lua_objlen(L, -1) >= sizeof(BoundFunction)) {
        auto* c = static_cast<BoundFunction*>(p);
        if (c->magic == BoundFunction::kMagic) f = c;
    }
    // The pointer outlives the pop because the closure still holds the userdata.
    lua_pop(L, 1);
    return f;
}

int FinalizeBinding(lua_State* L) {
    auto* f = static_cast<BoundFunction*>(lua_touserdata(L, 1));
    if (f != nullptr && f->magic == BoundFunction::kMagic && f->destroy != nullptr) {
        auto destroy = f->destroy;
        // Cleared before the call, so the destructor is not entered a second time through it.
        f->destroy = nullptr;
        destroy(f);
    }
    return 0;
}

}  // namespace

BoundFunction* CurrentFunction(lua_State* L) {
    void* p = lua_touserdata(L, lua_upvalueindex(1));
    if (p == nullptr || lua_objlen(L, lua_upvalueindex(1)) < sizeof(BoundFunction)) return nullptr;
    auto* f = static_cast<BoundFunction*>(p);
    return f->magic == BoundFunction::kMagic ? f : nullptr;
}

void PushBindingMeta(lua_State* L) {
    VmContext* d = ContextOf(L);
    if (d->bindingMetaRef == LUA_NOREF) {
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &FinalizeBinding);
        lua_setfield(L, -2, "__gc");
        // luaL_ref pops the new table, so the first call and later ones alike push it from the
        // registry below.
        d->bindingMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, d->bindingMetaRef);
}

void* CheckSelfSlow(lua_State* L, BoundFunction* d, const std::type_info& type) {
    ObjectBox* b = ToBox(L, 1);
    if (d == nullptr) d = CurrentFunction(L);
    // Called as gm.ChangeState(x), the method finds x in slot 1, hence the hint about the colon.
    // The class is checked before liveness, so a wrong object is reported as a bad self even if it
    // is destroyed.
    if (b == nullptr || !Derives(b->cls, type)) {
        const char* expected = d && d->cls ? d->cls->name.c_str() : ClassNameOf(L, type);
        throw ScriptError(std::string("bad self to '") + (d ? d->name : "?") + "' (" + expected +
                          " expected, got " + TypeNameAt(L, 1) +
                          "; call instance members with ':')");
    }
    if (!b->Alive()) RaiseDestroyed(L);
    return CastBox(b, type);
}

int OverloadSet::Invoke(lua_State* L, BoundFunction* d) {
    auto* set = static_cast<OverloadSet*>(d);
    for (BoundFunction* c : set->candidates) {
        // The first match wins, so order matters where signatures overlap. The candidate gets its
        // own data, not the set's.
        if (c->match != nullptr && c->match(L, c)) return c->invoke(L, c);
    }
    return Protect(L, [&]() -> int {
        std::string got;
        const int top = lua_gettop(L);
        // Skips self: with selfArgs 1 and three stack slots, the message lists slots 2 and 3.
        for (int i = 1 + d->selfArgs; i <= top; ++i) {
            if (!got.empty()) got += ", ";
            got += TypeNameAt(L, i);
        }
        throw std::runtime_error("no overload of '" + std::string(d->name) + "' takes (" + got +
                                 ")");
    });
}

// Expects the closure on top of the stack and pops it on each path.
void AddFunction(lua_State* L, int t, const char* name) {
    // The pushes below would shift a relative index: with five slots, -2 becomes 5 - 2 + 1 = 4.
    // Pseudo-indices stay as they are.
    if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
    const int fn = lua_gettop(L);
    BoundFunction* added = DataOfClosure(L, fn);
    lua_pushstring(L, name);
    lua_rawget(L, t);
    BoundFunction* existing = lua_type(L, -1) == LUA_TFUNCTION ? DataOfClosure(L, -1) : nullptr;
    // Without binding data on both sides there is nothing to merge, so the new closure replaces
    // the entry. The raw lookup ignores members reached through a metatable.
    if (existing == nullptr || added == nullptr) {
        lua_pop(L, 1);
        lua_pushstring(L, name);
        lua_pushvalue(L, fn);
        lua_rawset(L, t);
        lua_pop(L, 1);
        return;
    }
    if (existing->invoke == &OverloadSet::Invoke) {
        auto* set = static_cast<OverloadSet*>(existing);
        set->candidates.push_back(added);
        lua_getupvalue(L, -1, 2);  // the anchor table
        lua_pushvalue(L, fn);
        // The anchor grows in step with the candidates: after two, the third closure goes to index
        // 3.
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
        lua_pop(L, 3);
        return;
    }
    auto* set = NewBinding<OverloadSet>(L);
    set->name = existing->name;
    set->cls = existing->cls;
    set->selfArgs = existing->selfArgs;
    set->candidates = {existing, added};
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, -3);  // existing closure
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, fn);
    lua_rawseti(L, -2, 2);
    lua_pushcclosure(L, &Thunk<OverloadSet>, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, t);
    lua_pop(L, 2);
}

}  // namespace bridge::detail
