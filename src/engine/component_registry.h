#pragma once
// Component classes by name: a factory and a small table of serialized fields per class, used
// by scenes and object templates (and by the Lua bindings to add or find components by name),
// plus the message handlers a class offers to SendMessage and host messages.
//
//     ComponentRegistry::Instance().Register<Spinner>("Spinner")
//         .Field("speed", &Spinner::speed)
//         .Field("target", &Spinner::target)        // Handle<SceneObject>: a reference
//         .Message("OnSdkResult", &Spinner::OnSdkResult);
//
// A class registered with Base<B>() also has B's fields and messages and answers to B's name in
// lookups. Classes added with AddComponent<T> are registered on first use under their C++
// class name (without namespace), with no fields. Registration happens on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "engine/class_description.h"
#include "engine/field_codec.h"

namespace engine {

class Component;

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Setter = std::function<void(Component&, const base::Json&, RefReader&)>;
    using Getter = std::function<base::Json(const Component&, RefWriter&)>;
    using MessageHandler = std::function<void(Component&, const std::string&)>;

    struct FieldInfo {
        std::string name;
        Setter set;
        Getter get;  // may be empty: the field is then not copied by Instantiate
        // Whether the class's Lua face offers a member of the same name (class_description.h).
        bool scripted = true;
    };

    class Class {
      public:
        const std::string& Name() const { return name_; }
        std::type_index Type() const { return type_; }
        const Class* BaseClass() const { return base_; }
        bool CanCreate() const { return static_cast<bool>(factory_); }
        std::unique_ptr<Component> Create() const;
        // Whether the component is of this class or a subclass of it.
        bool IsInstance(const Component& c) const { return isInstance_(c); }
        // Own fields, then the base class's.
        const FieldInfo* FindField(std::string_view name) const;
        std::vector<const FieldInfo*> AllFields() const;
        const MessageHandler* FindMessage(std::string_view name) const;

      private:
        friend class ComponentRegistry;
        template <class T>
        friend class ClassBuilder;
        Class(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}

        std::string name_;
        std::type_index type_;
        const Class* base_ = nullptr;
        Factory factory_;
        std::function<bool(const Component&)> isInstance_;
        std::vector<FieldInfo> fields_;
        std::unordered_map<std::string, MessageHandler> messages_;
    };

    template <class T>
    class ClassBuilder {
      public:
        explicit ClassBuilder(Class& c) : c_(c) {}

        // A field stored in a member the codec knows.
        template <class M, class C>
        ClassBuilder& Field(std::string name, M C::*member) {
            static_assert(std::is_base_of_v<C, T>);
            return Field(
                std::move(name),
                [member](T& t, const base::Json& v, RefReader& refs) {
                    static_cast<C&>(t).*member = FieldCodec<M>::Read(v, refs);
                },
                [member](const T& t, RefWriter& refs) {
                    return FieldCodec<M>::Write(static_cast<const C&>(t).*member, refs);
                });
        }
        // A field with its own setter (and getter, for Instantiate).
        ClassBuilder& Field(std::string name,
                            std::function<void(T&, const base::Json&, RefReader&)> set,
                            std::function<base::Json(const T&, RefWriter&)> get = {}) {
            FieldInfo f;
            f.name = std::move(name);
            f.set = [set = std::move(set)](Component& c, const base::Json& v, RefReader& r) {
                set(static_cast<T&>(c), v, r);
            };
            if (get) {
                f.get = [get = std::move(get)](const Component& c, RefWriter& w) {
                    return get(static_cast<const T&>(c), w);
                };
            }
            for (auto& existing : c_.fields_) {
                if (existing.name == f.name) {
                    existing = std::move(f);
                    return *this;
                }
            }
            c_.fields_.push_back(std::move(f));
            return *this;
        }
        // Marks the field last added as one that scripts do not see.
        ClassBuilder& NotScripted(std::string_view name) {
            for (auto& f : c_.fields_)
                if (f.name == name) f.scripted = false;
            return *this;
        }
        ClassBuilder& Message(std::string name, void (T::*method)(const std::string&)) {
            c_.messages_[std::move(name)] = [method](Component& c, const std::string& text) {
                (static_cast<T&>(c).*method)(text);
            };
            return *this;
        }
        ClassBuilder& Message(std::string name, std::function<void(T&, const std::string&)> fn) {
            c_.messages_[std::move(name)] = [fn = std::move(fn)](Component& c,
                                                                 const std::string& text) {
                fn(static_cast<T&>(c), text);
            };
            return *this;
        }
        template <class B>
        ClassBuilder& Base() {
            static_assert(std::is_base_of_v<B, T>);
            c_.base_ = &ComponentRegistry::Instance().template EnsureClass<B>();
            return *this;
        }
        const Class& Get() const { return c_; }

      private:
        Class& c_;
    };

    static ComponentRegistry& Instance();

    // Registers T under `name` (or renames its automatic entry); the old name stays an alias.
    template <class T>
    ClassBuilder<T> Register(std::string name) {
        Class& c = EnsureClass<T>();
        if (c.name_ != name) {
            c.name_ = name;
            byName_[std::move(name)] = &c;
        }
        return ClassBuilder<T>(c);
    }
    template <class T>
    const Class& Ensure() {
        return EnsureClass<T>();
    }

    // Registers T as its T::Describe says: name, base and serialized fields (see
    // class_description.h). Describing a class again changes nothing. Throws std::logic_error
    // when the name is another class's (a class that inherits its base's Describe instead of
    // declaring its own).
    template <class T>
    const Class& Describe();

    // Every class known, in the order of first registration.
    std::vector<const Class*> Classes() const;

    const Class* Find(std::string_view name) const;
    const Class* Find(std::type_index type) const;
    // The class of a live component (its exact C++ type), or nullptr when never registered.
    const Class* ClassOf(const Component& c) const;

    // The C++ class name of a type, without namespaces.
    static std::string ShortTypeName(const std::type_info& type);

  private:
    ComponentRegistry() = default;
    template <class T>
    Class& EnsureClass();
    Class& Add(std::string name, std::type_index type);

    std::vector<std::unique_ptr<Class>> classes_;
    std::unordered_map<std::string, Class*> byName_;
    std::unordered_map<std::type_index, Class*> byType_;
};

// The engine's side of a Describe list: the name, the base and the serialized fields.
template <class T>
class FieldTableWriter {
  public:
    explicit FieldTableWriter(ComponentRegistry& registry) : registry_(registry) {}

    FieldTableWriter& Name(const char* name) {
        if (const auto* other = registry_.Find(name); other && other->Type() != typeid(T))
            throw std::logic_error("class \"" + std::string(name) + "\" is described twice: " +
                                   ComponentRegistry::ShortTypeName(typeid(T)) +
                                   " must declare its own Describe");
        c_.emplace(registry_.template Register<T>(name));
        return *this;
    }
    template <class B>
    FieldTableWriter& Base(ClassTag<B>) {
        Builder().template Base<B>();
        return *this;
    }

    template <class M, class C, FieldUseTag U = SerializedAndScripted>
    FieldTableWriter& Field(const char* name, M C::*member, U = {}) {
        static_assert(std::is_same_v<C, T>, "a class describes its own members only");
        if constexpr (U::kSerialized) {
            Builder().Field(name, member);
            if (!U::kScripted) Builder().NotScripted(name);
        }
        return *this;
    }
    // Through a getter and a setter (member functions or callables taking the object first).
    template <class G, class S, FieldUseTag U = SerializedAndScripted>
    requires(!FieldUseTag<S>) FieldTableWriter& Property(const char* name, G getter, S setter,
                                                         U = {}) {
        if constexpr (U::kSerialized) {
            using V = std::decay_t<std::invoke_result_t<G, const T&>>;
            Builder().Field(
                name,
                [setter](T& t, const base::Json& v, RefReader& r) {
                    std::invoke(setter, t, FieldCodec<V>::Read(v, r));
                },
                [getter](const T& t, RefWriter& w) {
                    return FieldCodec<V>::Write(std::invoke(getter, t), w);
                });
            if (!U::kScripted) Builder().NotScripted(name);
        }
        return *this;
    }
    // A read-only property is never serialized: files could not set it back.
    template <class G, FieldUseTag U = SerializedAndScripted>
    FieldTableWriter& Property(const char*, G, U = {}) {
        return *this;
    }
    // A field with a codec of its own; `get` may be empty (not copied by Instantiate).
    template <class U = SerializedAndScripted>
    FieldTableWriter& Custom(const char* name,
                             std::function<void(T&, const base::Json&, RefReader&)> set,
                             std::function<base::Json(const T&, RefWriter&)> get = {}, U = {}) {
        Builder().Field(name, std::move(set), std::move(get));
        if (!U::kScripted) Builder().NotScripted(name);
        return *this;
    }

    bool Named() const { return c_.has_value(); }

  private:
    ComponentRegistry::ClassBuilder<T>& Builder() {
        if (!c_)
            throw std::logic_error(ComponentRegistry::ShortTypeName(typeid(T)) +
                                   "::Describe must give the class its Name first");
        return *c_;
    }
    ComponentRegistry& registry_;
    std::optional<ComponentRegistry::ClassBuilder<T>> c_;
};

template <class T>
const ComponentRegistry::Class& ComponentRegistry::Describe() {
    FieldTableWriter<T> w(*this);
    T::Describe(w);
    if (!w.Named())
        throw std::logic_error(ShortTypeName(typeid(T)) + "::Describe gives the class no Name");
    return EnsureClass<T>();
}

template <class T>
ComponentRegistry::Class& ComponentRegistry::EnsureClass() {
    if (auto it = byType_.find(typeid(T)); it != byType_.end()) return *it->second;
    Class& c = Add(ShortTypeName(typeid(T)), typeid(T));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        c.factory_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }
    c.isInstance_ = [](const Component& comp) {
        if constexpr (std::is_base_of_v<T, Component>)
            return true;
        else
            return dynamic_cast<const T*>(&comp) != nullptr;
    };
    return c;
}

}  // namespace engine
