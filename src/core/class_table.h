#pragma once
// The classes the loader and the scripts know, in one list. A component entry registers the
// class with the engine's field table (name, base and serialized fields of its T::Describe, once
// per process) and binds its Lua class at every VM start with the same name and base and the
// scripted fields of the same Describe, then the members its binding file adds. Other entries
// bind classes that only scripts see.
//
//     ClassTable t;                      // in a *_lua.cpp, with core/class_table_lua.h
//     t.Component<ConfirmDialog>(&BindConfirmDialogMembers).Script(&RegisterColorLua);
//
// Entries run in order, so a base class comes before the classes that name it. This header
// needs no Lua: code that only registers or binds a finished table includes it alone.

#include <functional>
#include <vector>

#include "engine/component_registry.h"

namespace bridge {
class LuaState;
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class ClassTable {
  public:
    using ScriptBinding = void (*)(bridge::LuaState&);

    // A component class as its T::Describe says, for files and scripts alike; `members` adds
    // its Lua members beyond the described fields.
    // (Defined in core/class_table_lua.h.)
    template <class T>
    ClassTable& Component(void (*members)(bridge::Class<T>&) = nullptr);
    // A component class that scene and template files carry but scripts do not see.
    template <class T>
    ClassTable& FilesOnly() {
        Entry e;
        e.component = [] { engine::ComponentRegistry::Instance().Describe<T>(); };
        entries_.push_back(std::move(e));
        return *this;
    }
    // Classes only scripts see: static utilities, records, enums, constants.
    ClassTable& Script(ScriptBinding bind) {
        Entry e;
        e.script = bind;
        entries_.push_back(std::move(e));
        return *this;
    }
    // Every entry of `other`, after this table's.
    ClassTable& Append(const ClassTable& other) {
        entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
        return *this;
    }

    // The component classes into the engine's field table (repeating it changes nothing).
    void RegisterComponents() const {
        for (const auto& e : entries_)
            if (e.component) e.component();
    }
    // The component classes a folder's `addTo` puts in a table, into the engine's field table:
    // what a folder's Register() does for tests and tools that do not start the whole shell.
    static void RegisterComponentsOf(void (*addTo)(ClassTable&)) {
        ClassTable t;
        addTo(t);
        t.RegisterComponents();
    }
    // Every class into a new VM.
    void Bind(bridge::LuaState& lua) const {
        for (const auto& e : entries_)
            if (e.script) e.script(lua);
    }

  private:
    struct Entry {
        std::function<void()> component;
        std::function<void(bridge::LuaState&)> script;
    };
    std::vector<Entry> entries_;
};

}  // namespace shell
