#pragma once
// How a class describes itself, once, for the scene and template loader and for its Lua face.
// A component class declares a static member
//
//     template <class D>
//     static void Describe(D& d) {
//         d.Name("Spinner").Base(engine::kClass<engine::Behaviour>);
//         d.Field("speed", &Spinner::speed);                           // files and scripts
//         d.Property("color", &Spinner::color, &Spinner::SetColor);    // through accessors
//         d.Field("onDone", &Spinner::onDone, engine::kScriptOnly);    // scripts only
//     }
//
// The engine's registry reads it (ComponentRegistry::Describe<Spinner>(): the name files use,
// the base whose fields and name it shares, the serialized fields) and so does the binding table
// of the scripts (the Lua class of the same name and base with the scripted fields; the class's
// binding file adds its methods). `d.Custom(name, set, get)` adds a field with a file codec of
// its own; scripts see such a field through a member of the Lua face of the same name. A class
// describes only its own members: its base describes its own.

namespace engine {

// Names a class for Base(): d.Base(engine::kClass<engine::Behaviour>).
template <class T>
struct ClassTag {
    using type = T;
};
template <class T>
inline constexpr ClassTag<T> kClass{};

// Who sees a described field.
template <bool Serialized, bool Scripted, bool ScriptWritable>
struct FieldUse {
    static constexpr bool kSerialized = Serialized;
    static constexpr bool kScripted = Scripted;
    static constexpr bool kScriptWritable = ScriptWritable;
};

template <class U>
inline constexpr bool kIsFieldUse = false;
template <bool S, bool R, bool W>
inline constexpr bool kIsFieldUse<FieldUse<S, R, W>> = true;
template <class U>
concept FieldUseTag = kIsFieldUse<U>;

// Read and written by scene and template files and by scripts: the default.
using SerializedAndScripted = FieldUse<true, true, true>;
inline constexpr SerializedAndScripted kSerializedAndScripted{};
// Read and written by files; scripts may only read it.
inline constexpr FieldUse<true, true, false> kScriptReadOnly{};
// Files only: scripts never see it.
inline constexpr FieldUse<true, false, false> kSerializedOnly{};
// Scripts only (callbacks and run-time state that no file carries).
inline constexpr FieldUse<false, true, true> kScriptOnly{};
// Scripts may read it; no file carries it.
inline constexpr FieldUse<false, true, false> kScriptOnlyReadOnly{};

}  // namespace engine
