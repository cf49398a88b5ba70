#pragma once
// Binding a C++ class into a VM:
//
//   bridge::Class<GameManager>(lua, "GameManager")
//       .Base<engine::Component>()
//       .Method("ChangeState", &GameManager::ChangeState, bridge::Defaults(nullptr, nullptr))
//       .Static("Instance", &GameManager::Instance)
//       .Property("CurrProc", &GameManager::CurrProc)                      // read-only
//       .Property("Interval", &TimerManager::GetInterval, &TimerManager::SetInterval)
//       .Field("isShuttingDown", &GameManager::isShuttingDown)
//       .Constant("VERSION", 3);
//
// Hot members can name their function at compile time: .Method("Add", bridge::Fn<&T::Add>) or
// .Method<&T::Add>("Add") (see bridge::Fn).
//
// Instance members are called with a colon (gm:ChangeState(...)), static ones with a dot
// (GameManager.Instance()). Registering a name again adds an overload: the first candidate whose
// argument count and Lua types fit is called. A class answers the members of its first base.
//
// Tracked classes (deriving from base::HandleTarget) cross as weak handles; other classes cross
// by shared_ptr or by value. `.Constructor<A...>()` gives T.new(...) (and T(...)), which makes a
// shared object owned by Lua.
//
// Each call files the member at once, so the builder needs no closing call; a class may be
// reopened with Class<T>(lua, name) to add members.

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "base/handle.h"
#include "bridge/class_registry.h"
#include "bridge/convert.h"
#include "bridge/invoke.h"
#include "bridge/lua_state.h"
#include "bridge/stack_guard.h"

namespace bridge {

namespace detail {

// A member pointer of a base class, re-expressed as a member of T so self needs no cast.
template <class T, class F>
struct RebindMember {
    using type = F;
};
#define BRIDGE_REBIND(QUAL)                          \
    template <class T, class R, class C, class... A> \
    struct RebindMember<T, R (C::*)(A...) QUAL> {    \
        using type = R (T::*)(A...) QUAL;            \
    };
BRIDGE_REBIND()
BRIDGE_REBIND(const)
BRIDGE_REBIND(noexcept)
BRIDGE_REBIND(const noexcept)
BRIDGE_REBIND(&)
BRIDGE_REBIND(const&)
#undef BRIDGE_REBIND

template <class F>
constexpr bool kMemberFn = std::is_member_function_pointer_v<F>;

// Whether callable F takes a T (by reference or pointer) as its first parameter.
template <class T, class F>
constexpr bool TakesSelf() {
    using Tr = CallableTraits<F>;
    if constexpr (Tr::kArity == 0) {
        return false;
    } else {
        using P = Bare<std::tuple_element_t<0, typename Tr::Args>>;
        return std::is_same_v<std::remove_const_t<std::remove_pointer_t<P>>, T> &&
               (std::is_pointer_v<P> ||
                std::is_reference_v<std::tuple_element_t<0, typename Tr::Args>>);
    }
}

}  // namespace detail

template <class T>
class Class {
  public:
    Class(LuaState& lua, std::string_view name) : L_(lua.Raw()) {
        StackGuard g(L_);
        void* (*down)(base::HandleTarget*) = nullptr;
        if constexpr (detail::kTracked<T> && std::is_polymorphic_v<T>)
            down = [](base::HandleTarget* t) -> void* { return dynamic_cast<T*>(t); };
        cls_ = detail::RegisterClass(L_, typeid(T), name, detail::kTracked<T>, down);
    }

    // Links a bound base class: T's userdata answer B's members and pass where B is expected.
    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>, "not a base class");
        StackGuard g(L_);
        detail::AddBase(L_, cls_, typeid(B),
                        [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // T.new(args...) and T(args...): a new T held by Lua through a shared_ptr.
    template <class... A>
    Class& Constructor() {
        return Static("new", [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); });
    }

    // An instance member: a member function pointer (of T or a base), or a callable whose first
    // parameter is T&, const T& or T*.
    template <class F>
    Class& Method(const char* name, F f) {
        return MethodImpl(name, std::move(f), detail::NoDefaults{});
    }
    template <class F, class... V>
    Class& Method(const char* name, F f, DefaultArgs<V...> d) {
        return MethodImpl(name, std::move(f), detail::MakeDefs(std::move(d)));
    }

    // The same with the member function known at compile time: no state, and the call can be
    // inlined. Method<&T::Add>("Add").
    template <auto F>
    Class& Method(const char* name) {
        return MethodImpl(name, detail::Fixed<F>{}, detail::NoDefaults{});
    }
    template <auto F, class... V>
    Class& Method(const char* name, DefaultArgs<V...> d) {
        return MethodImpl(name, detail::Fixed<F>{}, detail::MakeDefs(std::move(d)));
    }

    // A static member: any function pointer or callable.
    template <class F>
    Class& Static(const char* name, F f) {
        return StaticImpl(name, std::move(f), detail::NoDefaults{});
    }
    template <class F, class... V>
    Class& Static(const char* name, F f, DefaultArgs<V...> d) {
        return StaticImpl(name, std::move(f), detail::MakeDefs(std::move(d)));
    }

    template <auto F>
    Class& Static(const char* name) {
        return StaticImpl(name, detail::Fixed<F>{}, detail::NoDefaults{});
    }
    template <auto F, class... V>
    Class& Static(const char* name, DefaultArgs<V...> d) {
        return StaticImpl(name, detail::Fixed<F>{}, detail::MakeDefs(std::move(d)));
    }

    // A property: getter (and setter) as member function pointers or callables taking self.
    template <class G>
    Class& Property(const char* name, G getter) {
        StackGuard g(L_);
        PushMember(detail::QualifiedName(L_, cls_, name, false), std::move(getter),
                   detail::NoDefaults{});
        lua_pushnil(L_);
        detail::AddProperty(L_, cls_, name);
        return *this;
    }
    template <class G, class S>
    Class& Property(const char* name, G getter, S setter) {
        StackGuard g(L_);
        const char* q = detail::QualifiedName(L_, cls_, name, false);
        PushMember(q, std::move(getter), detail::NoDefaults{});
        PushMember(q, std::move(setter), detail::NoDefaults{});
        detail::AddProperty(L_, cls_, name);
        return *this;
    }

    // A data member of T, read-write or read-only.
    template <class V, class C>
    Class& Field(const char* name, V C::*field) {
        return FieldImpl<V>(name, static_cast<V T::*>(field), true);
    }
    template <class V, class C>
    Class& FieldReadOnly(const char* name, V C::*field) {
        return FieldImpl<V>(name, static_cast<V T::*>(field), false);
    }

    // Static properties and fields, read through the class table (AppFacade.isShuttingDown).
    template <class G>
    Class& StaticProperty(const char* name, G getter) {
        StackGuard g(L_);
        PushStatic(detail::QualifiedName(L_, cls_, name, false), std::move(getter),
                   detail::NoDefaults{});
        lua_pushnil(L_);
        detail::AddStaticProperty(L_, cls_, name);
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const char* name, G getter, S setter) {
        StackGuard g(L_);
        const char* q = detail::QualifiedName(L_, cls_, name, false);
        PushStatic(q, std::move(getter), detail::NoDefaults{});
        PushStatic(q, std::move(setter), detail::NoDefaults{});
        detail::AddStaticProperty(L_, cls_, name);
        return *this;
    }
    template <class V>
    Class& StaticField(const char* name, V* variable) {
        return StaticProperty(
            name, [variable]() -> V& { return *variable; },
            [variable](V v) { *variable = std::move(v); });
    }
    template <class V>
    Class& StaticFieldReadOnly(const char* name, const V* variable) {
        return StaticProperty(name, [variable]() -> const V& { return *variable; });
    }

    // A value stored in the class table (numbers, strings, enum values as integers).
    template <class V>
    Class& Constant(const char* name, const V& value) {
        StackGuard g(L_);
        PushArg(L_, value);
        detail::AddConstant(L_, cls_, name);
        return *this;
    }

    // An enum table nested in the class table: Class.Kind.A == 0.
    template <class E>
    Class& Enum(const char* name, std::initializer_list<std::pair<const char*, E>> values) {
        StackGuard g(L_);
        lua_createtable(L_, 0, static_cast<int>(values.size()));
        for (const auto& [k, v] : values) {
            Convert<E>::Push(L_, v);
            lua_setfield(L_, -2, k);
        }
        detail::AddConstant(L_, cls_, name);
        return *this;
    }

  private:
    template <class F, class D>
    Class& MethodImpl(const char* name, F f, D defs) {
        StackGuard g(L_);
        PushMember(detail::QualifiedName(L_, cls_, name, true), std::move(f), std::move(defs));
        detail::AddMethod(L_, cls_, name);
        return *this;
    }
    template <class F, class D>
    Class& StaticImpl(const char* name, F f, D defs) {
        StackGuard g(L_);
        PushStatic(detail::QualifiedName(L_, cls_, name, false), std::move(f), std::move(defs));
        detail::AddStatic(L_, cls_, name);
        return *this;
    }

    // Pushes the closure of an instance member.
    template <class F, class D>
    void PushMember(const char* qname, F f, D defs) {
        if constexpr (detail::kMemberFn<F>) {
            using M = typename detail::RebindMember<T, F>::type;
            detail::PushBinding<detail::MethodBinding<T, M, D>>(L_, qname, cls_, static_cast<M>(f),
                                                                std::move(defs));
        } else if constexpr (detail::kFixedMember<F>) {
            detail::PushBinding<detail::MethodBinding<T, F, D>>(L_, qname, cls_, std::move(f),
                                                                std::move(defs));
        } else {
            static_assert(detail::TakesSelf<T, F>(),
                          "an instance member is a member function pointer or takes T&, const T& "
                          "or T* first");
            detail::PushBinding<detail::FreeBinding<F, D, 1>>(L_, qname, cls_, std::move(f),
                                                              std::move(defs));
        }
    }
    template <class F, class D>
    void PushStatic(const char* qname, F f, D defs) {
        detail::PushBinding<detail::FreeBinding<F, D, 0>>(L_, qname, cls_, std::move(f),
                                                          std::move(defs));
    }

    template <class V>
    Class& FieldImpl(const char* name, V T::*field, bool writable) {
        StackGuard g(L_);
        const char* q = detail::QualifiedName(L_, cls_, name, false);
        detail::PushBinding<detail::FieldGetBinding<T, V>>(L_, q, cls_, field);
        if (writable && !std::is_const_v<V>) {
            if constexpr (!std::is_const_v<V>)
                detail::PushBinding<detail::FieldSetBinding<T, V>>(L_, q, cls_, field);
        } else {
            lua_pushnil(L_);
        }
        detail::AddProperty(L_, cls_, name);
        return *this;
    }

    lua_State* L_;
    detail::ClassInfo* cls_;
};

}  // namespace bridge
