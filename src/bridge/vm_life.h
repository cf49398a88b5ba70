#pragma once
// The token a VM shares with every reference into it. The VM clears `alive` before it closes,
// so a reference that outlives its VM turns inert instead of touching freed memory, and a
// reference never reaches a later VM that happens to reuse the address.

#include <cstdint>

struct lua_State;

namespace bridge::detail {

struct VmContext;

struct VmLife {
    lua_State* L = nullptr;  // the main thread
    VmContext* context = nullptr;
    bool alive = false;
    std::uint64_t generation = 0;  // counts VMs in the process, for diagnostics
    int tracebackRef = -1;         // message handler of protected calls (registry reference)
    // The thread C++ calls Lua functions on: its stack starts with the message handler, so a
    // call needs no handler push and no height bookkeeping.
    lua_State* caller = nullptr;
    // Calls running on the caller thread: while one runs, slot numbers count from its frame,
    // so a call nested inside it pushes its own message handler.
    int callerDepth = 0;
};

}  // namespace bridge::detail
