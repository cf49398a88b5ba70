#pragma once
// How code that does not see Lua hands C++ values to Lua and reads them back. The headers a
// shell class needs to hold and call a Lua function or table (lua_ref.h, lua_function.h,
// lua_table.h, lua_state.h) include this one and never lua.hpp: each argument and result goes
// through Convert<T> (convert.h) behind a function pointer, ErasedConvert<T>.
//
// A file that sees convert.h instantiates ErasedConvert<T> itself. A file that does not links
// against an explicit instantiation: the bridge makes them for numbers, strings, bytes, nil and
// its reference types (convert.cpp); a binding file makes them for the classes it binds, beside
// the binding:
//
//   template struct bridge::ErasedConvert<std::shared_ptr<shell::PhpLoader>>;
//
// A missing one is a link error naming bridge::ErasedConvert<T>.

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/handle.h"

struct lua_State;

namespace bridge {

template <class T, class Enable = void>
struct Convert;

template <class T>
struct ErasedConvert {
    // Pushes the T at `value`.
    static void Push(lua_State* L, const void* value);
    // Reads the value at idx leniently (see convert.h) into the T at `out`.
    static void Read(lua_State* L, int idx, void* out);
};

namespace detail {

using ErasedPush = void (*)(lua_State*, const void*);
using ErasedRead = void (*)(lua_State*, int, void*);

// A number argument (push == nullptr) carries its value itself, so the commonest callback
// arguments cross without an indirect call.
struct ErasedArg {
    const void* value;
    ErasedPush push;
    double number = 0;
};
// A result read as a plain double (read == nullptr) is read in place, for the same reason.
struct ErasedResult {
    void* out;
    ErasedRead read;
};

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
constexpr bool kTracked = std::is_base_of_v<base::HandleTarget, T>;

// How a call argument is passed: string literals as const char*, tracked objects (given by
// reference or pointer) as a pointer to the object, anything else by reference to itself.
template <class A>
struct PassedAs {
    using B = Bare<A>;
    static constexpr bool kText = std::is_array_v<std::remove_reference_t<A>>;
    static constexpr bool kHandle = std::is_class_v<B> && kTracked<B>;
    static constexpr bool kPointer =
        std::is_pointer_v<B> && std::is_class_v<std::remove_pointer_t<B>>;
    using Type = std::conditional_t<
        kText, const char*,
        std::conditional_t<
            kHandle, B*,
            std::conditional_t<kPointer, std::remove_cv_t<std::remove_pointer_t<B>>*, const B&>>>;

    static Type Pass(const std::remove_reference_t<A>& a) {
        if constexpr (kText)
            return a;
        else if constexpr (kHandle)
            return const_cast<B*>(&a);
        else if constexpr (kPointer)
            return const_cast<Type>(a);
        else
            return a;
    }
};

// Numbers that cross as a plain Lua number (64-bit integers may cross as text).
template <class T>
constexpr bool kPlainNumber = (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                               sizeof(T) < 8) ||
                              std::is_floating_point_v<T>;

// The arguments of one call, each with its erased push; it lives in the calling frame.
template <class... A>
class ErasedArgs {
  public:
    explicit ErasedArgs(const std::remove_reference_t<A>&... a) : passed_(PassedAs<A>::Pass(a)...) {
        Fill(std::index_sequence_for<A...>{});
    }
    ErasedArgs(const ErasedArgs&) = delete;
    ErasedArgs& operator=(const ErasedArgs&) = delete;

    const ErasedArg* Data() const { return slots_.data(); }
    static constexpr int Count() { return static_cast<int>(sizeof...(A)); }

  private:
    template <std::size_t... I>
    void Fill(std::index_sequence<I...>) {
        (Set(slots_[I], std::get<I>(passed_)), ...);
    }
    template <class P>
    static void Set(ErasedArg& slot, const P& passed) {
        using T = Bare<P>;
        if constexpr (kPlainNumber<T>)
            slot = ErasedArg{nullptr, nullptr, static_cast<double>(passed)};
        else
            slot = ErasedArg{&passed, &ErasedConvert<T>::Push};
    }

    std::tuple<typename PassedAs<A>::Type...> passed_;
    std::array<ErasedArg, sizeof...(A)> slots_{};
};

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// The results of one call: nothing for void, one value, or one per element of a std::tuple.
// A result that does not read keeps its type's empty value.
template <class R>
class ErasedResults {
  public:
    ErasedResults() { Fill(); }
    ErasedResults(const ErasedResults&) = delete;
    ErasedResults& operator=(const ErasedResults&) = delete;

    const ErasedResult* Data() const { return slots_.data(); }
    static constexpr int Count() {
        if constexpr (IsTuple<R>::value)
            return static_cast<int>(std::tuple_size_v<R>);
        else
            return 1;
    }
    R Take() { return std::move(value_); }

  private:
    void Fill() {
        if constexpr (IsTuple<R>::value)
            FillElements(std::make_index_sequence<std::tuple_size_v<R>>{});
        else if constexpr (std::is_same_v<R, double>)
            slots_[0] = ErasedResult{&value_, nullptr};
        else
            slots_[0] = ErasedResult{&value_, &ErasedConvert<R>::Read};
    }
    template <std::size_t... I>
    void FillElements(std::index_sequence<I...>) {
        ((slots_[I] =
              ErasedResult{&std::get<I>(value_), &ErasedConvert<std::tuple_element_t<I, R>>::Read}),
         ...);
    }

    R value_{};
    std::array<ErasedResult, static_cast<std::size_t>(Count())> slots_{};
};

template <class R>
R EmptyResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace detail

}  // namespace bridge
