/*
 * Describes the resource manager and the types its calls hand back to the scripting bridge, so
 * that Lua can load assets, scenes and raw files. The handle, asset and routine classes are
 * registered first, then ResourceManager itself, whose methods return them. Small lambdas stand
 * between the two sides where a script's optional name or type must become a C++ value, or where a
 * scene coroutine must be started. Calls then go straight to the manager, and no state is kept
 * here.
 */
#include "resources/resource_manager_lua.h"

#include <optional>
#include <string>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "engine/asset.h"
#include "engine/audio_clip.h"
#include "engine/text_asset.h"
#include "resources/load_task_r.h"
#include "resources/resource_manager.h"
#include "resources/resource_view.h"
#include "resources/template_loader.h"

namespace shell {
namespace {

// Scripts name asset types by the engine's class names ("TextAsset", "AudioClip", ...); an
// unknown or missing name means any object.
engine::AssetType TypeOf(const std::optional<std::string>& name) {
    // The null test must come first, because the name is dereferenced after it.
    if (!name || name->empty()) return engine::AssetType::Any;
    return engine::Asset::ParseTypeName(*name).value_or(engine::AssetType::Any);
}

// What a scene-load routine started for a script looks like to it: poll IsDone, or wait on it.
struct SceneLoadRoutine {
    // Both queries ask this handle at the moment of the call; no result is cached in the struct.
    engine::RoutineHandle handle;
    bool IsDone() const { return handle.IsDone(); }
    bool Failed() const { return handle.Failed(); }
};

}  // namespace

void RegisterResourceManagerLua(bridge::LuaState& lua) {
    using Opt = std::optional<std::string>;
    const LoadSource kAuto = LoadSource::Auto;

    // Entries bound as properties read like fields in a script, those bound as methods are called.
    // The task ID is a const data member, not a getter, so a lambda reads it.
    bridge::Class<LoadTaskR>(lua, "LoadTaskR")
        .Property("taskID", [](const LoadTaskR& h) { return h.taskID; })
        .Property("path", &LoadTaskR::path)
        .Property("source", &LoadTaskR::source)
        .Property("progress", &LoadTaskR::progress)
        .Property("error", &LoadTaskR::error)
        .Property("isDone", &LoadTaskR::isDone)
        .Property("resource", &LoadTaskR::resource)
        .Method("Unload", &LoadTaskR::Unload)
        .Method("MoveNext", &LoadTaskR::MoveNext)
        .Method("KeepWaiting", &LoadTaskR::KeepWaiting)
        .Method("Reset", &LoadTaskR::Reset)
        .Static("current", &LoadTaskR::current)
        .Static("NextTaskID", &LoadTaskR::NextTaskID);

    // Asset is registered ahead of TextAsset and AudioClip, which name it as their base.
    bridge::Class<engine::Asset>(lua, "Asset").Base<engine::Object>();
    // The text is returned as a std::string, so the bridge receives its own copy and not a view
    // into the asset.
    bridge::Class<engine::TextAsset>(lua, "TextAsset")
        .Base<engine::Asset>()
        .Property("text", [](const engine::TextAsset& t) { return std::string(t.Text()); })
        .Property("bytes", [](const engine::TextAsset& t) { return t.Bytes(); });
    bridge::Class<engine::AudioClip>(lua, "AudioClip")
        .Base<engine::Asset>()
        .Property("length", &engine::AudioClip::Length)
        .Property("frequency", &engine::AudioClip::Frequency)
        .Property("channels", &engine::AudioClip::Channels)
        .Property("samples", &engine::AudioClip::Samples);

    // KeepWaiting is the inverse of IsDone and gives this type the same waiting method as
    // LoadTaskR. The end of the wait does not tell the outcome; a script has to ask Failed for
    // that.
    bridge::Class<SceneLoadRoutine>(lua, "SceneLoadRoutine")
        .Method("IsDone", &SceneLoadRoutine::IsDone)
        .Method("KeepWaiting", [](const SceneLoadRoutine& r) { return !r.IsDone(); })
        .Method("Failed", &SceneLoadRoutine::Failed);

    // These two expose no members of their own, so scripts can use only what Behaviour offers.
    bridge::Class<ResourceView>(lua, "ResourceView").Base<engine::Behaviour>();
    bridge::Class<TemplateLoader>(lua, "TemplateLoader").Base<engine::Behaviour>();

    // Default arguments are not part of a C++ function's type, so a bound member pointer loses
    // them and bridge::Defaults has to state them again; keep them in step with the header.
    // LoadText is registered twice: once with a source and an optional encoding, once with the
    // path alone.
    bridge::Class<ResourceManager> rm(lua, "ResourceManager");
    LinkEngineBase(rm);
    rm.Method("Initialize", &ResourceManager::Initialize)
        .Method("Clear", &ResourceManager::Clear)
        .Method("ClearAssetBundles", &ResourceManager::ClearAssetBundles)
        .Method(
            "LoadAsset",
            [](ResourceManager& self, const std::string& path, Opt name, Opt type,
               LoadSource source) {
                // A call with only a path arrives with no name, no type and the Auto source, and
                // is passed on as an empty name and AssetType::Any.
                return self.LoadAsset(path, name.value_or(std::string()), TypeOf(type), source);
            },
            bridge::Defaults(Opt(), Opt(), kAuto))
        .Method(
            "LoadAssetAsync",
            [](ResourceManager& self, const std::string& path, Opt name, Opt type,
               LoadSource source) {
                return self.LoadAssetAsync(path, name.value_or(std::string()), TypeOf(type),
                                           source);
            },
            bridge::Defaults(Opt(), Opt(), kAuto))
        .Method("LoadAssetAsyncInQueue", &ResourceManager::LoadAssetAsyncInQueue)
        .Method(
            "LoadSceneAsync",
            [](ResourceManager& self, std::string name, bool isAdditive, bool loadSceneAsync) {
                // LoadSceneAsync only makes the coroutine; StartRoutine sets it going on the
                // manager, and the script gets the handle wrapped. The single default belongs to
                // the last parameter, so a script must pass isAdditive itself.
                return SceneLoadRoutine{self.StartRoutine(
                    self.LoadSceneAsync(std::move(name), isAdditive, loadSceneAsync))};
            },
            bridge::Defaults(false))
        .Method("FileExists", &ResourceManager::FileExists, bridge::Defaults(kAuto))
        .Method("GetFileSize", &ResourceManager::GetFileSize, bridge::Defaults(kAuto))
        .Method("LoadData", &ResourceManager::LoadData, bridge::Defaults(kAuto))
        .Method(
            "LoadText",
            [](const ResourceManager& self, std::string_view path, LoadSource source,
               std::string_view encoding) { return self.LoadText(path, source, encoding); },
            bridge::Defaults(std::string()))
        .Method("LoadText", [](const ResourceManager& self,
                               std::string_view path) { return self.LoadText(path); })
        .Method("ShowResourceView", &ResourceManager::ShowResourceView)
        .Method("IsShowResourceView", &ResourceManager::IsShowResourceView);
}

}  // namespace shell

// Explicit instantiation: it emits the converter's members in this source file, where
// ResourceManager is a complete type.
template struct bridge::ErasedConvert<shell::ResourceManager*>;
