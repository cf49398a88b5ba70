#pragma once
// How a bound C++ callable is called from Lua: one C closure per bound member, its callable (a
// function pointer, member pointer or lambda) stored in the closure's upvalue userdata, the
// arguments converted by Convert<T> with types fixed at compile time. The fast path makes no
// allocation and no table lookup; a method checks its self by comparing class pointers.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "bridge/bound_function.h"
#include "bridge/convert.h"
#include "bridge/lua_function.h"
#include "bridge/object_box.h"
#include "bridge/protect.h"

namespace bridge {

// Trailing default arguments of a bound function: .Method("F", &T::F, bridge::Defaults(0, "")).
// A missing or nil argument in a defaulted position takes the default.
template <class... V>
struct DefaultArgs {
    std::tuple<V...> values;
};
template <class... V>
DefaultArgs<std::decay_t<V>...> Defaults(V&&... v) {
    return {std::tuple<std::decay_t<V>...>(std::forward<V>(v)...)};
}

namespace detail {
template <auto F>
struct Fixed;
}

// A function or member pointer fixed at compile time, for the hottest bindings:
// .Static("GetTime", bridge::Fn<&Util::GetTime>). The binding then keeps no state and the call
// can be inlined; a run-time pointer (.Static("GetTime", &Util::GetTime)) is called through
// the pointer, which a free function finds in its pointer slot (PointerSlots) and a member in
// its binding data. Captureless lambdas get the same treatment as Fn on their own.
template <auto F>
inline constexpr detail::Fixed<F> Fn{};

namespace detail {

// ---- callable traits ----

template <class R, class... A>
struct Signature {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
};

template <class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...)> : Signature<R, A...> {
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : Signature<R, A...> {
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct CallableTraits<std::function<R(A...)>> : Signature<R, A...> {
    static constexpr bool kMember = false;
};
// Member function pointers; for a lambda's operator() the class is dropped by the primary.
#define BRIDGE_MEMBER_TRAITS(QUAL)                                    \
    template <class R, class C, class... A>                           \
    struct CallableTraits<R (C::*)(A...) QUAL> : Signature<R, A...> { \
        static constexpr bool kMember = true;                         \
        using Class = C;                                              \
    };
BRIDGE_MEMBER_TRAITS()
BRIDGE_MEMBER_TRAITS(const)
BRIDGE_MEMBER_TRAITS(noexcept)
BRIDGE_MEMBER_TRAITS(const noexcept)
BRIDGE_MEMBER_TRAITS(&)
BRIDGE_MEMBER_TRAITS(const&)
#undef BRIDGE_MEMBER_TRAITS

// A function or member pointer known at compile time (Class::Method<&T::F>): an empty callable,
// so the binding keeps no state and the call can be inlined.
template <auto F>
struct Fixed {
    template <class... A>
    decltype(auto) operator()(A&&... a) const {
        return std::invoke(F, std::forward<A>(a)...);
    }
};
template <auto F>
struct CallableTraits<Fixed<F>> : CallableTraits<decltype(F)> {};

template <class F>
constexpr bool kFixedMember = false;
template <auto F>
constexpr bool kFixedMember<Fixed<F>> = std::is_member_function_pointer_v<decltype(F)>;

// ---- one argument ----

template <class A>
struct ArgOf {
    using B = Bare<A>;
    // A bound object taken by reference is checked as a non-null pointer and dereferenced.
    static constexpr bool kObjectRef = std::is_reference_v<A> && BoundObject<B>;
    using Holder = std::conditional_t<kObjectRef, B*, B>;

    static Holder Get(lua_State* L, int idx) {
        if constexpr (kObjectRef)
            return CheckObject<B>(L, idx, false);
        else
            return Convert<B>::Check(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        if constexpr (kObjectRef)
            return IsObject<B>(L, idx);
        else
            return Convert<B>::Is(L, idx);
    }
    static decltype(auto) Use(Holder& h) {
        if constexpr (kObjectRef)
            return static_cast<A>(*h);
        else if constexpr (std::is_lvalue_reference_v<A>)
            return static_cast<A>(h);
        else
            return std::move(h);
    }
    template <class D>
    static Holder FromDefault(D&& d) {
        if constexpr (std::is_same_v<Bare<D>, std::nullptr_t> && !std::is_pointer_v<Holder>)
            return Holder{};
        else
            return Holder(std::forward<D>(d));
    }
};

struct NoDefaults {
    static constexpr std::size_t kCount = 0;
    std::tuple<> values;
};
template <class... V>
struct DefaultsOf {
    static constexpr std::size_t kCount = sizeof...(V);
    std::tuple<V...> values;
};

template <class Defs>
constexpr std::size_t kDefaultCount = Defs::kCount;

// Converts the Lua arguments first..first+N-1 into holders, left to right.
template <class Args, class Defs, std::size_t... I>
auto GetArgs(lua_State* L, int first, const Defs& defs, std::index_sequence<I...>) {
    constexpr std::size_t N = sizeof...(I);
    constexpr std::size_t ND = kDefaultCount<Defs>;
    auto one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        using A = std::tuple_element_t<K, Args>;
        const int idx = first + static_cast<int>(K);
        if constexpr (K + ND >= N) {
            if (lua_isnoneornil(L, idx))
                return ArgOf<A>::FromDefault(std::get<K + ND - N>(defs.values));
        }
        return ArgOf<A>::Get(L, idx);
    };
    (void)one;
    return std::tuple<typename ArgOf<std::tuple_element_t<I, Args>>::Holder...>{
        one(std::integral_constant<std::size_t, I>{})...};
}

template <class Args, class Defs, std::size_t... I>
bool MatchArgs(lua_State* L, int first, std::index_sequence<I...>) {
    constexpr std::size_t N = sizeof...(I);
    constexpr std::size_t ND = kDefaultCount<Defs>;
    const int n = lua_gettop(L) - first + 1;
    if (n < static_cast<int>(N - ND) || n > static_cast<int>(N)) return false;
    bool ok = true;
    auto one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        using A = std::tuple_element_t<K, Args>;
        const int idx = first + static_cast<int>(K);
        if (!ok || static_cast<int>(K) >= n) return;
        if (K + ND >= N && lua_isnil(L, idx)) return;
        ok = ArgOf<A>::Is(L, idx);
    };
    (void)one;
    (one(std::integral_constant<std::size_t, I>{}), ...);
    return ok;
}

// The self of an instance member: one class-pointer comparison when the object is exactly the
// member's class, a walk up the bases otherwise.
void* CheckSelfSlow(lua_State* L, BoundFunction* d, const std::type_info& type);

// `d` may be null for bindings without state; the slow path then finds it.
template <class T>
inline T* CheckSelf(lua_State* L, BoundFunction* d) {
    ObjectBox* b;
    if constexpr (kTracked<T>)
        b = ToBoxLikelyCdata(L, 1);
    else
        b = ToBox(L, 1);
    if (b != nullptr && b->type == &typeid(T) && b->Alive()) return static_cast<T*>(b->ptr);
    return static_cast<T*>(CheckSelfSlow(L, d, typeid(T)));
}

// A binding with an empty callable and no defaults needs nothing from its userdata, so its
// C function does not even fetch it.
template <class F, class Defs>
constexpr bool kStateless = std::is_empty_v<F>&& std::is_same_v<Defs, NoDefaults>;

// ---- bindings ----

// A free function, static member, lambda or constructor. SelfArgs is 0; a lambda used as an
// instance member takes its self as first parameter and has SelfArgs 1.
template <class F, class Defs, int SelfArgs>
struct FreeBinding : BoundFunction {
    using Tr = CallableTraits<F>;
    using Args = typename Tr::Args;
    using R = typename Tr::Ret;
    static constexpr std::size_t N = Tr::kArity;
    static constexpr int kLuaArgs = static_cast<int>(N) - SelfArgs;

    F fn;
    Defs defs;

    FreeBinding(F f, Defs d) : fn(std::move(f)), defs(std::move(d)) {
        selfArgs = SelfArgs;
        invoke = &Invoke;
        match = &Match;
        minArgs = kLuaArgs - static_cast<int>(kDefaultCount<Defs>);
        maxArgs = kLuaArgs;
    }

    static constexpr bool kStateless = detail::kStateless<F, Defs>;
    // A free function with a run-time pointer and no defaults reads its arguments before its
    // data, so the thunk passes no data and the pointer is fetched only when it is called.
    static constexpr bool kLateData =
        !kStateless && SelfArgs == 0 && std::is_same_v<Defs, NoDefaults>;

    static int Invoke(lua_State* L, BoundFunction* d) {
        return Protect(
            L, [&]() __attribute__((always_inline))->int {
                if constexpr (kStateless) {
                    F fn{};
                    return Run(L, d, fn, Defs{});
                } else if constexpr (kLateData) {
                    auto h = GetArgs<Args>(L, 1, Defs{}, std::make_index_sequence<N>{});
                    auto* b = static_cast<FreeBinding*>(
                        d != nullptr ? d : lua_touserdata(L, lua_upvalueindex(1)));
                    return Apply(L, b->fn, h, std::make_index_sequence<N>{});
                } else {
                    auto* b = static_cast<FreeBinding*>(d);
                    return Run(L, d, b->fn, b->defs);
                }
            });
    }
    // The call of a plain function pointer kept in a pointer slot (see PointerSlots): no
    // binding data is read at all.
    static int InvokePointer(lua_State* L, F fn) {
        return Protect(
            L, [&]() __attribute__((always_inline))->int {
                auto h = GetArgs<Args>(L, 1, Defs{}, std::make_index_sequence<N>{});
                return Apply(L, fn, h, std::make_index_sequence<N>{});
            });
    }
    static bool Match(lua_State* L, BoundFunction*) {
        if constexpr (SelfArgs == 1)
            return MatchArgs<RestArgs, Defs>(L, 2, std::make_index_sequence<N - 1>{});
        else
            return MatchArgs<Args, Defs>(L, 1, std::make_index_sequence<N>{});
    }

  private:
    template <class Tuple>
    struct DropFirstOrEmpty {
        using type = std::tuple<>;
    };
    template <class H, class... Rest>
    struct DropFirstOrEmpty<std::tuple<H, Rest...>> {
        using type = std::tuple<Rest...>;
    };
    using RestArgs = typename DropFirstOrEmpty<Args>::type;

    static int Run(lua_State* L, BoundFunction* d, F& fn, const Defs& defs) {
        if constexpr (SelfArgs == 1) {
            using S = std::tuple_element_t<0, Args>;
            using SB = std::remove_pointer_t<Bare<S>>;
            SB* self = CheckSelf<SB>(L, d);
            auto h = GetRest(L, defs, std::make_index_sequence<N - 1>{});
            return Apply(L, fn, h, std::make_index_sequence<N - 1>{}, self);
        } else {
            auto h = GetArgs<Args>(L, 1, defs, std::make_index_sequence<N>{});
            return Apply(L, fn, h, std::make_index_sequence<N>{});
        }
    }

    template <std::size_t... I>
    static auto GetRest(lua_State* L, const Defs& defs, std::index_sequence<I...> seq) {
        return GetArgs<RestArgs>(L, 2, defs, seq);
    }

    template <class H, std::size_t... I, class... S>
    static int Apply(lua_State* L, F& fn, H& h, std::index_sequence<I...>, S*... self) {
        using A = std::conditional_t<SelfArgs == 1, RestArgs, Args>;
        if constexpr (std::is_void_v<R>) {
            std::invoke(fn, SelfArg(self)...,
                        ArgOf<std::tuple_element_t<I, A>>::Use(std::get<I>(h))...);
            return 0;
        } else {
            return PushResult<R>(
                L, std::invoke(fn, SelfArg(self)...,
                               ArgOf<std::tuple_element_t<I, A>>::Use(std::get<I>(h))...));
        }
    }
    template <class S>
    static decltype(auto) SelfArg(S* s) {
        using P = std::tuple_element_t<0, Args>;
        if constexpr (std::is_pointer_v<Bare<P>>)
            return static_cast<P>(s);
        else
            return static_cast<P>(*s);
    }
};

// A member function pointer of class T, called with self from argument 1.
template <class T, class F, class Defs>
struct MethodBinding : BoundFunction {
    using Tr = CallableTraits<F>;
    using Args = typename Tr::Args;
    using R = typename Tr::Ret;
    static constexpr std::size_t N = Tr::kArity;

    F fn;
    Defs defs;

    MethodBinding(F f, Defs d) : fn(std::move(f)), defs(std::move(d)) {
        selfArgs = 1;
        invoke = &Invoke;
        match = &Match;
        minArgs = static_cast<int>(N - kDefaultCount<Defs>);
        maxArgs = static_cast<int>(N);
    }

    static constexpr bool kStateless = detail::kStateless<F, Defs>;

    static int Invoke(lua_State* L, BoundFunction* d) {
        return Protect(
            L, [&]() __attribute__((always_inline))->int {
                T* self = CheckSelf<T>(L, d);
                if constexpr (kStateless) {
                    auto h = GetArgs<Args>(L, 2, Defs{}, std::make_index_sequence<N>{});
                    return Apply(L, F{}, self, h, std::make_index_sequence<N>{});
                } else {
                    auto* b = static_cast<MethodBinding*>(d);
                    auto h = GetArgs<Args>(L, 2, b->defs, std::make_index_sequence<N>{});
                    return Apply(L, b->fn, self, h, std::make_index_sequence<N>{});
                }
            });
    }
    static bool Match(lua_State* L, BoundFunction*) {
        return MatchArgs<Args, Defs>(L, 2, std::make_index_sequence<N>{});
    }

  private:
    template <class H, std::size_t... I>
    static int Apply(lua_State* L, const F& fn, T* self, H& h, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            std::invoke(fn, self, ArgOf<std::tuple_element_t<I, Args>>::Use(std::get<I>(h))...);
            return 0;
        } else {
            return PushResult<R>(
                L, std::invoke(fn, self,
                               ArgOf<std::tuple_element_t<I, Args>>::Use(std::get<I>(h))...));
        }
    }
};

// Reads a data member of T (property getter half of a field).
template <class T, class V>
struct FieldGetBinding : BoundFunction {
    V T::*field;
    explicit FieldGetBinding(V T::*f) : field(f) {
        selfArgs = 1;
        invoke = &Invoke;
    }
    static int Invoke(lua_State* L, BoundFunction* d) {
        auto* b = static_cast<FieldGetBinding*>(d);
        return Protect(
            L, [&]() __attribute__((always_inline))->int {
                T* self = CheckSelf<T>(L, d);
                return PushResult<V&>(L, self->*(b->field));
            });
    }
};

template <class T, class V>
struct FieldSetBinding : BoundFunction {
    V T::*field;
    explicit FieldSetBinding(V T::*f) : field(f) {
        selfArgs = 1;
        invoke = &Invoke;
    }
    static int Invoke(lua_State* L, BoundFunction* d) {
        auto* b = static_cast<FieldSetBinding*>(d);
        return Protect(
            L, [&]() __attribute__((always_inline))->int {
                T* self = CheckSelf<T>(L, d);
                self->*(b->field) = Convert<V>::Check(L, 2);
                return 0;
            });
    }
};

// Several callables under one name: the first whose argument count and Lua types fit is
// called. Candidates live in the closure's second upvalue, a table that keeps them alive.
struct OverloadSet : BoundFunction {
    std::vector<BoundFunction*> candidates;
    OverloadSet() { invoke = &Invoke; }
    static int Invoke(lua_State* L, BoundFunction* d);
};

template <class B>
int Thunk(lua_State* L) {
    if constexpr (requires { B::kStateless; }) {
        if constexpr (B::kStateless) return B::Invoke(L, nullptr);
    }
    if constexpr (requires { B::kLateData; }) {
        if constexpr (B::kLateData) return B::Invoke(L, nullptr);
    }
    auto* d = static_cast<B*>(lua_touserdata(L, lua_upvalueindex(1)));
    return B::Invoke(L, d);
}

// Plain function pointers bound at run time, per pointer type: each distinct pointer takes
// one of kCount slots for the life of the process, and each slot has its own C function that
// calls through it. The call then reads no upvalue, just one global. Pointers beyond the
// slots call through their binding data like other bindings do. The price is kCount small C
// functions per pointer type bound this way (about 110 KB of code for the shell's types).
template <class Fp>
struct PointerSlots {
    static constexpr int kCount = 16;
    static inline std::atomic<Fp> slots[kCount] = {};

    // The slot of `f`, taking a free one on first use; -1 when all are taken by others.
    static int SlotOf(Fp f) {
        static std::mutex m;
        const std::lock_guard<std::mutex> lock(m);
        for (int i = 0; i < kCount; ++i) {
            const Fp s = slots[i].load(std::memory_order_relaxed);
            if (s == f) return i;
            if (s == nullptr) {
                slots[i].store(f, std::memory_order_relaxed);
                return i;
            }
        }
        return -1;
    }
};

template <class B, int Slot>
int SlotThunk(lua_State* L) {
    using Fp = decltype(B::fn);
    return B::InvokePointer(L, PointerSlots<Fp>::slots[Slot].load(std::memory_order_relaxed));
}

template <class B, std::size_t... I>
lua_CFunction SlotThunkOf(int slot, std::index_sequence<I...>) {
    static constexpr lua_CFunction kThunks[] = {&SlotThunk<B, static_cast<int>(I)>...};
    return kThunks[slot];
}

template <class B>
constexpr bool kSlotted = false;
template <class R, class... A, int SelfArgs>
constexpr bool kSlotted<FreeBinding<R (*)(A...), NoDefaults, SelfArgs>> = SelfArgs == 0;
template <class R, class... A, int SelfArgs>
constexpr bool kSlotted<FreeBinding<R (*)(A...) noexcept, NoDefaults, SelfArgs>> = SelfArgs == 0;

// Pushes a closure for binding B (built from args) named `name`; returns its data.
template <class B, class... A>
B* PushBinding(lua_State* L, const char* name, ClassInfo* cls, A&&... args) {
    B* b = NewBinding<B>(L, std::forward<A>(args)...);
    b->name = name;
    b->cls = cls;
    lua_CFunction thunk = &Thunk<B>;
    if constexpr (kSlotted<B>) {
        using Fp = decltype(B::fn);
        if (b->fn != nullptr) {
            const int slot = PointerSlots<Fp>::SlotOf(b->fn);
            if (slot >= 0)
                thunk = SlotThunkOf<B>(slot, std::make_index_sequence<PointerSlots<Fp>::kCount>{});
        }
    }
    lua_pushcclosure(L, thunk, 1);
    return b;
}

// Adds the closure on top of the stack to table `t` under `name`, merging it into an overload
// set when the table already holds a bound function of that name. Pops the closure.
void AddFunction(lua_State* L, int t, const char* name);

template <class Defs>
struct ToDefs {
    using type = NoDefaults;
};
template <class... V>
struct ToDefs<DefaultArgs<V...>> {
    using type = DefaultsOf<V...>;
};

template <class... V>
DefaultsOf<V...> MakeDefs(DefaultArgs<V...> d) {
    return DefaultsOf<V...>{std::move(d.values)};
}
inline NoDefaults MakeDefs() {
    return {};
}

}  // namespace detail

// C++ callbacks handed to Lua become C functions; Lua functions handed to C++ become
// std::function objects that call them (inert after the VM is disposed).
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;
    static void Push(lua_State* L, const Fn& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        detail::PushBinding<detail::FreeBinding<Fn, detail::NoDefaults, 0>>(
            L, "callback", nullptr, f, detail::NoDefaults{});
    }
    static Fn Check(lua_State* L, int idx) {
        return Convert<LuaFunction>::Check(L, idx).template Delegate<R(A...)>();
    }
    static bool Is(lua_State* L, int idx) { return Convert<LuaFunction>::Is(L, idx); }
    static std::optional<Fn> Read(lua_State* L, int idx) {
        auto f = Convert<LuaFunction>::Read(L, idx);
        if (!f) return std::nullopt;
        return f->template Delegate<R(A...)>();
    }
    static const char* Name(lua_State*) { return "function"; }
};

}  // namespace bridge
