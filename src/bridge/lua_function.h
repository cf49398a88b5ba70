#pragma once
// A Lua function held by C++: timers, click lists and every other script callback. Calling it
// runs the function in a protected call; a script error comes out as bridge::LuaError. Once the
// VM is disposed a call does nothing and returns the result type's empty value.

#include <functional>
#include <utility>

#include "bridge/erased_convert.h"
#include "bridge/lua_ref.h"

namespace bridge {

class LuaFunction : public LuaRef {
  public:
    LuaFunction() = default;

    // The function at idx; anything else gives an empty reference.
    static LuaFunction FromStack(lua_State* L, int idx);

    // Calls with the arguments converted by Convert<T>; R may be void, a type, or a std::tuple
    // for several results. Results are read leniently (see convert.h).
    template <class R = void, class... A>
    R Call(A&&... args) const;

    template <class... A>
    void operator()(A&&... args) const {
        Call<void>(std::forward<A>(args)...);
    }

    // A C++ callback of any signature that calls this function (the delegate factory).
    template <class Sig>
    std::function<Sig> Delegate() const;

  private:
    using LuaRef::LuaRef;
    template <class Sig>
    struct DelegateMaker;

    // The hot path of every callback, on the VM's caller thread; does nothing unless IsValid().
    void CallErased(const detail::ErasedArg* args, int nargs, const detail::ErasedResult* results,
                    int nresults) const;
    // The same for the commonest shape, one number in and one out (0 unless IsValid()).
    double CallNumber(double arg) const;
};

template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
    // CallErased checks that the function is there: if not, nothing is called and the result
    // keeps its type's empty value.
    if constexpr (std::is_same_v<R, double> && sizeof...(A) == 1 &&
                  (detail::kPlainNumber<detail::Bare<A>> && ...))
        return CallNumber(static_cast<double>(args)...);
    const detail::ErasedArgs<A...> in(args...);
    if constexpr (std::is_void_v<R>) {
        CallErased(in.Data(), in.Count(), nullptr, 0);
    } else {
        detail::ErasedResults<R> out;
        CallErased(in.Data(), in.Count(), out.Data(), out.Count());
        return out.Take();
    }
}

template <class R, class... A>
struct LuaFunction::DelegateMaker<R(A...)> {
    static std::function<R(A...)> Make(const LuaFunction& f) {
        return [f](A... args) -> R { return f.Call<R>(std::forward<A>(args)...); };
    }
};

template <class Sig>
std::function<Sig> LuaFunction::Delegate() const {
    if (!IsValid()) return {};
    return DelegateMaker<Sig>::Make(*this);
}

}  // namespace bridge
