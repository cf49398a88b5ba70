#pragma once
// The Lua half of ClassTable: the component entries and the scripts' side of a Describe list.
// Only the binding files (*_lua.cpp) that fill a table include it.

#include <cstddef>
#include <optional>
#include <utility>

#include "bridge/class.h"
#include "core/class_table.h"
#include "engine/class_description.h"
#include "engine/component_registry.h"

namespace shell {

// The scripts' side of a Describe list: the Lua class of the same name and base, with the
// scripted fields as properties.
template <class T>
class LuaFieldWriter {
  public:
    explicit LuaFieldWriter(bridge::LuaState& lua) : lua_(lua) {}

    LuaFieldWriter& Name(const char* name) {
        c_.emplace(lua_, name);
        return *this;
    }
    template <class B>
    LuaFieldWriter& Base(engine::ClassTag<B>) {
        c_->template Base<B>();
        return *this;
    }
    template <class M, class C, engine::FieldUseTag U = engine::SerializedAndScripted>
    LuaFieldWriter& Field(const char* name, M C::*member, U = {}) {
        if constexpr (U::kScripted && U::kScriptWritable)
            c_->Field(name, member);
        else if constexpr (U::kScripted)
            c_->FieldReadOnly(name, member);
        return *this;
    }
    template <class G, class S, engine::FieldUseTag U = engine::SerializedAndScripted>
    requires(!engine::FieldUseTag<S>) LuaFieldWriter& Property(const char* name, G getter, S setter,
                                                               U = {}) {
        if constexpr (U::kScripted && U::kScriptWritable)
            c_->Property(name, std::move(getter), std::move(setter));
        else if constexpr (U::kScripted)
            c_->Property(name, std::move(getter));
        return *this;
    }
    template <class G, engine::FieldUseTag U = engine::SerializedAndScripted>
    LuaFieldWriter& Property(const char* name, G getter, U = {}) {
        if constexpr (U::kScripted) c_->Property(name, std::move(getter));
        return *this;
    }
    // A field with a file codec of its own: the binding file gives scripts its member.
    template <class S, class G = std::nullptr_t, class U = engine::SerializedAndScripted>
    LuaFieldWriter& Custom(const char*, S&&, G&& = nullptr, U = {}) {
        return *this;
    }

    bridge::Class<T>& Class() { return *c_; }

  private:
    bridge::LuaState& lua_;
    std::optional<bridge::Class<T>> c_;
};

template <class T>
ClassTable& ClassTable::Component(void (*members)(bridge::Class<T>&)) {
    Entry e;
    e.component = [] { engine::ComponentRegistry::Instance().Describe<T>(); };
    e.script = [members](bridge::LuaState& lua) {
        LuaFieldWriter<T> w(lua);
        T::Describe(w);
        if (members) members(w.Class());
    };
    entries_.push_back(std::move(e));
    return *this;
}

}  // namespace shell
