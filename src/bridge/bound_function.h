#pragma once
// The data behind every bound C function: its upvalue 1 is a userdata that starts with this
// header. Error messages read the name from it, overload sets list their candidates in it,
// and bindings with state (lambdas, defaults) are finalized through `destroy`.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "bridge/class_info.h"

namespace bridge::detail {

struct BoundFunction {
    static constexpr std::uint32_t kMagic = 0xB7A1F0DDu;

    std::uint32_t magic = kMagic;
    int selfArgs = 0;          // 1 for instance members: argument numbers in messages skip self
    const char* name = "?";    // "Class.Function" or "Class:Method"
    ClassInfo* cls = nullptr;  // the class of instance members
    int (*invoke)(lua_State*, BoundFunction*) = nullptr;
    bool (*match)(lua_State*, BoundFunction*) = nullptr;  // for overload resolution
    void (*destroy)(BoundFunction*) = nullptr;
    int minArgs = 0;  // arguments after self, counting defaults as optional
    int maxArgs = 0;
};

// The BoundFunction of the running C function, or nullptr when it is not a bound one.
BoundFunction* CurrentFunction(lua_State* L);

// Pushes the metatable that finalizes binding userdata (created once per VM).
void PushBindingMeta(lua_State* L);

// Pushes a new userdata holding a B constructed from args; B derives from BoundFunction.
template <class B, class... A>
B* NewBinding(lua_State* L, A&&... args) {
    static_assert(std::is_base_of_v<BoundFunction, B>);
    void* mem = lua_newuserdata(L, sizeof(B));
    B* b = new (mem) B(std::forward<A>(args)...);
    if constexpr (!std::is_trivially_destructible_v<B>) {
        b->destroy = [](BoundFunction* d) { static_cast<B*>(d)->~B(); };
        PushBindingMeta(L);
        lua_setmetatable(L, -2);
    }
    return b;
}

}  // namespace bridge::detail
