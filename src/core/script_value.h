#pragma once
// A value the shell hands to scripts or to other shell code without knowing its type in
// advance: event parameters and thread-job results. It holds none, a boolean, an integer, a
// real, a text, bytes, a reference to a Lua value, a list of values, or any object the bridge
// can convert (a bound class by shared_ptr or handle, a record by value).
//
// Copies share objects, lists and Lua references; plain values are copied. A value holding a
// Lua reference belongs to the main thread, like the VM it points into.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "bridge/erased_convert.h"
#include "bridge/lua_ref.h"

namespace shell {

class ScriptValue {
  public:
    using List = std::vector<ScriptValue>;

    // An object with a bridge conversion, type-erased.
    struct Object {
        std::shared_ptr<const void> data;
        const std::type_info* type = nullptr;
        void (*push)(lua_State* L, const void* data) = nullptr;
    };

    ScriptValue() = default;
    ScriptValue(std::nullptr_t) {}
    ScriptValue(bool v) : value_(v) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) ScriptValue(I v)
        : value_(static_cast<std::int64_t>(v)) {}
    template <class F>
    requires std::is_floating_point_v<F> ScriptValue(F v) : value_(static_cast<double>(v)) {}
    ScriptValue(std::string v) : value_(std::move(v)) {}
    ScriptValue(std::string_view v) : value_(std::string(v)) {}
    ScriptValue(const char* v) : value_(std::string(v)) {}
    ScriptValue(base::Bytes v) : value_(std::move(v)) {}
    ScriptValue(bridge::LuaRef v);
    ScriptValue(List v) : value_(std::make_shared<const List>(std::move(v))) {}

    // Any value the bridge converts with Convert<T> (shared_ptr<T>, base::Handle<T>, records);
    // a file that does not see Lua needs the erased conversion of T (see erased_convert.h).
    template <class T>
    static ScriptValue Of(T value) {
        ScriptValue v;
        Object o;
        o.data = std::make_shared<const T>(std::move(value));
        o.type = &typeid(T);
        o.push = &bridge::ErasedConvert<T>::Push;
        v.value_ = std::move(o);
        return v;
    }

    bool IsNone() const { return value_.index() == 0; }

    // The held value when it is exactly of that kind (bool, std::int64_t, double, std::string,
    // base::Bytes, bridge::LuaRef), else nullptr.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&value_);
    }
    const List* GetList() const {
        auto* l = std::get_if<std::shared_ptr<const List>>(&value_);
        return l ? l->get() : nullptr;
    }
    // The object stored by Of<T>, else nullptr.
    template <class T>
    const T* GetObject() const {
        auto* o = std::get_if<Object>(&value_);
        if (o == nullptr || *o->type != typeid(T)) return nullptr;
        return static_cast<const T*>(o->data.get());
    }

    // Lenient readers: numbers convert between integer and real; anything else gives nullopt.
    std::optional<bool> AsBool() const;
    std::optional<std::int64_t> AsInt() const;
    std::optional<double> AsNumber() const;
    std::optional<std::string> AsString() const;  // texts and bytes

    // Pushes the value as Lua sees it: none as nil, bytes as a string, a list as a fresh
    // table 1..n.
    void Push(lua_State* L) const;
    // The Lua value at idx: nil as none, booleans, numbers (integers when integral), strings as
    // texts; tables, functions and objects as references.
    static ScriptValue FromStack(lua_State* L, int idx);

    friend bool operator==(const ScriptValue& a, const ScriptValue& b);

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, base::Bytes,
                 bridge::LuaRef, Object, std::shared_ptr<const List>>
        value_;
};

}  // namespace shell

namespace bridge {

template <>
struct Convert<shell::ScriptValue> {
    static void Push(lua_State* L, const shell::ScriptValue& v) { v.Push(L); }
    static shell::ScriptValue Check(lua_State* L, int idx) {
        return shell::ScriptValue::FromStack(L, idx);
    }
    static bool Is(lua_State*, int) { return true; }
    static std::optional<shell::ScriptValue> Read(lua_State* L, int idx) {
        return shell::ScriptValue::FromStack(L, idx);
    }
    static const char* Name(lua_State*) { return "value"; }
};

}  // namespace bridge
