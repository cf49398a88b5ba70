/*
 * Publishes the toolbox to Lua by registering Util, MD5Helper, Hex and SceneExtensions as classes
 * on the given state. Functions without overloads are mostly bound by address; where C++ has
 * several overloads, a small lambda fixes the argument types, and a name registered twice offers
 * both forms. The lambdas hold almost no logic of their own: they turn transforms, components or
 * objects into what Util expects and hand null on to it. Random is the exception, as it picks the
 * integer or the real draw from the values themselves.
 */
#include "core/util_lua.h"

#include <cmath>

#include "bridge/bridge.h"
#include "core/hex.h"
#include "core/md5_helper.h"
#include "core/scene_extensions.h"
#include "core/util.h"

namespace shell {
namespace {

// The finiteness test is needed because floor leaves an infinity unchanged, which would then pass
// as whole. 2.0 is whole, 2.5 is not.
bool Whole(double v) {
    return std::isfinite(v) && std::floor(v) == v;
}

}  // namespace

// The templates Get<T> and Add<T> cannot be reached from a script, so Lua gets only the forms that
// take a registered class name as text. A function added to Util stays invisible to scripts until
// it is listed here.
void RegisterUtilLua(bridge::LuaState& lua) {
    using engine::Component;
    using engine::SceneObject;
    using engine::Transform;
    // Int and Long are bound for double and text only; the integral templates have no use here,
    // because a Lua number arrives as a double and is therefore rounded half to even.
    bridge::Class<Util>(lua, "Util")
        .Static("Int", [](double v) { return Util::Int(v); })
        .Static("Int", [](std::string_view v) { return Util::Int(v); })
        .Static("Long", [](double v) { return Util::Long(v); })
        .Static("Long", [](std::string_view v) { return Util::Long(v); })
        .Static("Float", [](double v) { return Util::Float(v); })
        .Static("Float", [](std::string_view v) { return Util::Float(v); })
        // Lua numbers carry no integer type: two whole numbers draw an integer in [min, max),
        // anything else a real in [min, max].
        .Static("Random",
                [](double min, double max) -> double {
                    // The strict limit keeps both casts inside the range of int, since converting
                    // a larger double would be undefined. Random(1, 4) gives 1, 2 or 3, and
                    // Random(0, 1) gives only 0, because both bounds are whole and the upper one
                    // is excluded.
                    if (Whole(min) && Whole(max) && std::fabs(min) < 2147483648.0 &&
                        std::fabs(max) < 2147483648.0)
                        return Util::Random(static_cast<int>(min), static_cast<int>(max));
                    // Reached when either bound has a fraction, as in Random(0, 0.5), and also for
                    // whole bounds too large for int, such as 3000000000, which then draw a real
                    // number.
                    return Util::Random(min, max);
                })
        .Static("GetTime", &Util::GetTime)
        .Static("Uid", &Util::Uid)
        .Static("NewList_Byte", [] { return std::vector<int>{}; })
        .Static("NewList_Int", &Util::NewList_Int)
        .Static("GenNewGuid", &Util::GenNewGuid)
        .Static("FromBase64", &Util::FromBase64)
        .Static("md5", &Util::md5)
        .Static("GenTransSign", &Util::GenTransSign)
        .Static("CamelToUnderline", &Util::CamelToUnderline)
        .Static("RecoverFromUnderline", &Util::RecoverFromUnderline)
        .Static("Child",
                [](SceneObject* go, std::string_view path) { return Util::Child(go, path); })
        .Static("Child", [](Transform* go, std::string_view path) { return Util::Child(go, path); })
        .Static("Peer", [](SceneObject* go, std::string_view path) { return Util::Peer(go, path); })
        .Static("Peer", [](Transform* go, std::string_view path) { return Util::Peer(go, path); })
        .Static("Get", [](SceneObject* go, std::string_view path,
                          std::string_view type) { return Util::Get(go, path, type); })
        .Static("Get",
                [](Component* go, std::string_view path, std::string_view type) {
                    // A null component becomes a null object, for which Util::Get returns nullptr.
                    // The C++ template for components throws std::invalid_argument in that case,
                    // so scripts see the milder behaviour.
                    return Util::Get(go ? &go->Owner() : nullptr, path, type);
                })
        .Static("Add", [](SceneObject* go, std::string_view type) { return Util::Add(go, type); })
        .Static("Add",
                [](Transform* go, std::string_view type) {
                    // Util has no Add by class name for a transform, so the owning object is
                    // passed on, or null, which yields nullptr.
                    return Util::Add(go ? &go->Owner() : nullptr, type);
                })
        .Static("ClearChild", [](Transform* t) { Util::ClearChild(t); })
        .Static("ClearChild",
                [](SceneObject* go) { Util::ClearChild(go ? &go->GetTransform() : nullptr); })
        .Static("GreyObject", &Util::GreyObject)
        .Static("ReplaceShader", &Util::ReplaceShader)
        .StaticProperty("DataPath", &Util::DataPath)
        .Static("GetRelativePath", &Util::GetRelativePath)
        .Static("AppContentPath", &Util::AppContentPath)
        .Static("GetFileText", &Util::GetFileText)
        .Static("GetFileSize", &Util::GetFileSize)
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi)
        .Static("Log", &Util::Log)
        .Static("LogWarning", &Util::LogWarning)
        .Static("LogError", &Util::LogError)
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
        .Static("CheckEnvironment", &Util::CheckEnvironment);

    bridge::Class<MD5Helper>(lua, "MD5Helper")
        .Static("ComputeMD5",
                [](const bridge::Bytes& content) { return MD5Helper::ComputeMD5(content); })
        .Static("MD5ByteToStr",
                [](const bridge::Bytes& md5Value) { return MD5Helper::MD5ByteToStr(md5Value); });

    // The optional separates an absent byte array from an empty one: HexDump gets a null pointer
    // for the first and a pointer to an empty array for the second. The pointer refers to the
    // lambda's own parameter and is valid only during the call.
    bridge::Class<Hex>(lua, "Hex")
        .Static(
            "HexDump",
            [](std::optional<bridge::Bytes> bytes, int bytesPerLine) {
                return Hex::HexDump(bytes ? &*bytes : nullptr, bytesPerLine);
            },
            bridge::Defaults(16));

    // SceneExtensions works on transforms, so the form for objects passes the object's transform
    // and both give the same path.
    bridge::Class<SceneExtensions>(lua, "SceneExtensions")
        .Static("GetPath", [](const Transform& t) { return SceneExtensions::GetPath(t); })
        .Static("GetPath",
                [](const SceneObject& o) { return SceneExtensions::GetPath(o.GetTransform()); });
}

}  // namespace shell
