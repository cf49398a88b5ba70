/*
 * Exposes the path resolver, its source values and some resource-data members to Lua.
 * RegisterLoadManagerLua creates the LoadSource table and the LoadManager class, binding functions
 * directly where their signatures fit and through lambdas elsewhere. BindInternalDataMembers adds
 * to a class binding that its caller supplies.
 */
#include "resources/load_manager_lua.h"

#include "bridge/bridge.h"
#include "core/base.h"
#include "engine/asset_bundle.h"
#include "engine/async_operation.h"
#include "engine/object.h"
#include "resources/internal_data.h"
#include "resources/load_manager.h"

namespace shell {
namespace {

// Lets scripts pass strings where C++ compares single characters. An empty string becomes the null
// character, so two empty strings compare equal, and anything after the first byte is ignored.
char FirstChar(std::string_view s) {
    return s.empty() ? '\0' : s.front();
}

}  // namespace

void RegisterLoadManagerLua(bridge::LuaState& lua) {
    bridge::EnumTable<LoadSource>(lua, "LoadSource")
        .Value("Auto", LoadSource::Auto)
        .Value("Package", LoadSource::Package)
        .Value("Data", LoadSource::Data);

    using LM = LoadManager;
    // A function pointer does not carry C++ default arguments, so the default source is given
    // again for each function bound directly that declares one. LoadAssetBundle declares none and
    // gets none.
    const LoadSource kAuto = LoadSource::Auto;
    // The lambdas around getters that return a const reference have a deduced return type of plain
    // std::string, so the binding receives a copy.
    bridge::Class<LoadManager>(lua, "LoadManager")
        .Constant("DATA", std::string(LM::DATA))
        .StaticProperty("platformName", &LM::platformName)
        .StaticProperty("rootPath", &LM::rootPath)
        .StaticProperty("Application_dataPath", [] { return LM::Application_dataPath(); })
        .StaticProperty("Application_persistentDataPath",
                        [] { return LM::Application_persistentDataPath(); })
        .StaticField("loadFromEditor", &LM::loadFromEditor)
        .StaticField("useDownloadData", &LM::useDownloadData)
        .StaticProperty("dataPath", [] { return LM::dataPath(); })
        .StaticProperty("dataUrl", [] { return LM::dataUrl(); })
        .StaticProperty("packagePath", &LM::packagePath)
        .StaticProperty("packageUrl", [] { return LM::packageUrl(); })
        .StaticProperty("outputPath", &LM::outputPath)
        .StaticProperty("configPath", &LM::configPath)
        .Static("StandardizePath", &LM::StandardizePath)
        .Static("PathEquals",
                [](std::optional<std::string_view> a, std::optional<std::string_view> b) {
                    return LM::PathEquals(a, b);
                })
        .Static("PathCharEquals",
                [](std::string_view a, std::string_view b) {
                    return LM::PathCharEquals(FirstChar(a), FirstChar(b));
                })
        .Static("GetFullPath", &LM::GetFullPath)
        .Static("FileExists", &LM::FileExists, bridge::Defaults(kAuto))
        .Static("GetFileSize", &LM::GetFileSize, bridge::Defaults(kAuto))
        .Static("LoadData", &LM::LoadData, bridge::Defaults(kAuto))
        .Static("LoadText", [](std::string_view path) { return LM::LoadText(path); })
        .Static("LoadText",
                [](std::string_view path, LoadSource source, std::optional<std::string> encoding) {
                    // A missing encoding becomes the empty name, which Decode reads as UTF-8; an
                    // unknown name still throws std::invalid_argument out of this call.
                    return LM::LoadText(path, source, encoding.value_or(""));
                })
        .Static("RemoveBOM", &LM::RemoveBOM)
        .Static("LoadAssetBundle", &LM::LoadAssetBundle)
        .Static("LoadAssetBundleAsync", &LM::LoadAssetBundleAsync, bridge::Defaults(kAuto));
}

void BindInternalDataMembers(bridge::Class<InternalData>& c) {
    // The lambda reads the pointer at each call, so a script sees the instance of that moment, or
    // null when there is none.
    c.StaticProperty("instance", [] { return InternalData::instance; })
        .StaticField("downloadEx", &InternalData::downloadEx)
        .StaticField("obbex", &InternalData::obbex)
        .Static("IsResComplete", &InternalData::IsResComplete)
        .Method("GetStrData", &InternalData::GetStrData)
        .Method("InitData", &InternalData::InitData);
}

}  // namespace shell
