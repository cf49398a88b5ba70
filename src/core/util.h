#pragma once
// The scripts' toolbox: conversions, names, hashes, files and logging, and (in their own block
// below) the operations on scene objects, paths, device state and the VM.
//
// Conversion failures throw: std::invalid_argument for text that is not a number (or not
// Base64), std::overflow_error for values outside the target type. File operations throw
// std::filesystem::filesystem_error for files that cannot be read.
//
// Letter case: CamelToUnderline and RecoverFromUnderline change the case of ASCII letters only;
// every other character, multi-byte UTF-8 included, is kept as it is.

#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "engine/scene_object.h"

namespace shell {

class Util {
  public:
    // Numbers round half to even, as the host's conversions do; numeric text must be a whole
    // number (surrounding white space and a sign are allowed).
    static std::int32_t Int(double value);
    static std::int32_t Int(std::string_view text);
    template <std::integral I>
    static std::int32_t Int(I value) {
        return CheckedIntegral<std::int32_t>(value);
    }

    static std::int64_t Long(double value);
    static std::int64_t Long(std::string_view text);
    template <std::integral I>
    static std::int64_t Long(I value) {
        return CheckedIntegral<std::int64_t>(value);
    }

    // Single precision, rounded half to even at two decimal places.
    static float Float(double value);
    static float Float(std::string_view text);

    // Milliseconds since 1970-01-01 00:00 UTC.
    static std::int64_t GetTime();

    static std::string Uid(std::string_view uid);

    static std::vector<std::uint8_t> NewList_Byte() { return {}; }
    static std::vector<std::int32_t> NewList_Int() { return {}; }

    // A random (version 4) GUID as 36 lower-case characters: 8-4-4-4-12 hex digits.
    static std::string GenNewGuid();

    // Logs the text's length first, so a failing decode can be traced to its input.
    static base::Bytes FromBase64(std::string_view base64Str);

    static std::string md5(std::string_view source);
    static std::string GenTransSign(std::string_view signMsg);

    static std::string CamelToUnderline(std::string_view v);
    static std::string RecoverFromUnderline(std::string_view v, bool isFirstCharUpper);

    // A leading UTF-8 byte order mark is dropped, as text readers do.
    static std::string GetFileText(const std::string& path);
    static double GetFileSize(const std::string& path);

    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);

    static bool CheckEnvironment() { return true; }

    // ---- operations on scene objects, paths, device state and the VM (util_engine.cpp) ----
    //
    // Paths below a scene object are '/'-separated names (inactive objects included). A
    // missing object gives nullptr, except where the operation says it throws.

    // A uniformly drawn integer in [min, max) (min when the range is empty), and a real in
    // [min, max], from the process's one generator.
    static int Random(int min, int max);
    static double Random(double min, double max);

    static engine::SceneObject* Child(engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Child(engine::Transform* go, std::string_view subnode);
    // The object at `subnode` below the parent of `go`.
    static engine::SceneObject* Peer(engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Peer(engine::Transform* go, std::string_view subnode);

    // The component T of the object at `subnode` below `go`.
    template <class T>
    static T* Get(engine::SceneObject* go, std::string_view subnode) {
        engine::SceneObject* o = Child(go, subnode);
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* Get(engine::Transform* go, std::string_view subnode) {
        return Get<T>(go ? &go->Owner() : nullptr, subnode);
    }
    // Given a component, which must not be null (std::invalid_argument).
    template <class T>
    static T* Get(engine::Component* go, std::string_view subnode) {
        if (go == nullptr) throw std::invalid_argument("Util.Get: the component is null");
        return Get<T>(&go->Owner(), subnode);
    }
    // By registered class name (a class matches its registered subclasses).
    static engine::Component* Get(engine::SceneObject* go, std::string_view subnode,
                                  std::string_view typeName);

    // Destroys every component T of the object at once, then adds a new one.
    template <class T>
    static T* Add(engine::SceneObject* go) {
        if (go == nullptr) return nullptr;
        for (T* old : go->GetComponents<T>()) engine::Object::DestroyImmediate(old);
        return go->AddComponent<T>();
    }
    template <class T>
    static T* Add(engine::Transform* go) {
        return Add<T>(go ? &go->Owner() : nullptr);
    }
    // By registered class name; nullptr for an unknown name.
    static engine::Component* Add(engine::SceneObject* go, std::string_view typeName);

    // Destroys every child of the transform (at the end of the frame), last child first.
    static void ClearChild(engine::Transform* go);
    // Over the object and all its descendants, active or not: toolkit buttons are disabled
    // when bGrey is true and enabled when false.
    static void GreyObject(engine::SceneObject* obj, bool bGrey);
    // There are no renderers on this platform, so no material changes; kept for the scripts.
    static void ReplaceShader(engine::Transform* trans, std::string_view shaderName);

    // The resolver's downloaded data directory, data URL and package path, each with "/".
    static std::string DataPath();
    static std::string GetRelativePath();
    static std::string AppContentPath();
    static bool NetAvailable();
    static bool IsWifi();
    // A full Lua collection (when the Lua manager exists), then the engine's unused assets.
    static void ClearMemory();
    // 0 outside the development editor; in it -2 when the generated script bindings folder
    // ("<data path>/Brakmor/Generate") is missing or empty.
    static int CheckRuntimeFile();

  private:
    template <class Target, std::integral I>
    static Target CheckedIntegral(I value) {
        if constexpr (std::is_same_v<I, bool>) {
            return value ? 1 : 0;
        } else {
            if (!std::in_range<Target>(value)) throw std::overflow_error("value is out of range");
            return static_cast<Target>(value);
        }
    }
};

}  // namespace shell
