/*
 * Registers the update message enum, the version numbers and the version manager with a Lua state,
 * so that scripts can follow and steer an update. Registration only wires names to accessors; the
 * values are fetched or changed later, when a script uses them. Retry settings and the hasher size
 * pass through the manager to the package job it owns. The atomics are the package job's own
 * objects, so a script's write to one of them is what the job's thread reads next.
 */
#include "update/version_manager_lua.h"

#include <map>
#include <string>

#include "bridge/class.h"
#include "bridge/enum_table.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "update/message.h"
#include "update/message_struct_lua.h"
#include "update/version_info.h"
#include "update/version_manager.h"

namespace shell {

namespace {

// The lambdas keep a reference to the atomic after this call returns, so pass only atomics with
// static storage, as the manager's are; a local or per-instance one would leave them dangling. T
// is deduced from the atomic, which lets one helper serve the bool, 32-bit and 64-bit values.
template <class T>
void AtomicField(bridge::Class<VersionManager>& cls, const char* name, std::atomic<T>& flag) {
    // An atomic cannot be copied, so the property moves plain values through load and store, which
    // also keeps each access whole while the job's thread uses the same object.
    cls.StaticProperty(
        name, [&flag] { return flag.load(); }, [&flag](T v) { flag.store(v); });
}

}  // namespace

void RegisterVersionManagerLua(bridge::LuaState& lua) {
    // Script names are written out by hand: a value added to Message has no name in this table
    // until it gets an entry here.
    bridge::EnumTable<Message>(lua, "Message")
        .Value("None", Message::None)
        .Value("CheckVersion", Message::CheckVersion)
        .Value("CheckVersionFailed", Message::CheckVersionFailed)
        .Value("Download", Message::Download)
        .Value("DownloadSucc", Message::DownloadSucc)
        .Value("DownloadUseMobileData", Message::DownloadUseMobileData)
        .Value("DownloadUseWifi", Message::DownloadUseWifi)
        .Value("DownloadFailed", Message::DownloadFailed)
        .Value("ZipError", Message::ZipError)
        .Value("Unzip", Message::Unzip)
        .Value("UnzipFailed", Message::UnzipFailed)
        .Value("Finish", Message::Finish)
        .Value("UpdateClient", Message::UpdateClient)
        .Value("RequestFailed", Message::RequestFailed);

    // The fields are static and bound by address, so scripts need no VersionInfo instance to reach
    // them.
    bridge::Class<VersionInfo>(lua, "VersionInfo")
        .StaticField("resVersion", &VersionInfo::resVersion)
        .StaticField("localPatchVer", &VersionInfo::localPatchVer)
        .StaticField("onlinePatchVer", &VersionInfo::onlinePatchVer)
        .StaticField("cppVersion", &VersionInfo::cppVersion)
        .StaticField("coreVersion", &VersionInfo::coreVersion)
        .StaticField("buildVersion", &VersionInfo::buildVersion)
        .StaticField("bundleVersion", &VersionInfo::bundleVersion);

    bridge::Class<VersionManager> vm(lua, "VersionManager");
    LinkEngineBase(vm);
    // Properties given one accessor, such as md5ReadSize, have no setter here; the two retry
    // properties also pass one, which writes into the package job.
    vm.Constant("VERSION_FILE", std::string(VersionManager::VERSION_FILE))
        .Constant("VERSION_INFO_FILE", std::string(VersionManager::VERSION_INFO_FILE))
        .Constant("maxDownloadRetryTime", VersionManager::maxDownloadRetryTime)
        .StaticField("loadServerListResponse", &VersionManager::loadServerListResponse)
        .Property("isUpdateVersion", &VersionManager::isUpdateVersion)
        .Property("downloadRetryTime", &VersionManager::downloadRetryTime,
                  &VersionManager::setDownloadRetryTime)
        .Property("downloadRetryInterval", &VersionManager::downloadRetryInterval,
                  &VersionManager::setDownloadRetryInterval)
        .Property("md5ReadSize", &VersionManager::md5ReadSize)
        .Property("urlConfig",
                  [](const VersionManager& m) {
                      // Built anew on each read and returned by value, so a script that changes
                      // its table leaves the manager's configuration as it was. Before the
                      // configuration is loaded the result is empty.
                      std::map<std::string, std::string> out;
                      // Non-string entries are dropped because the map holds strings only:
                      // {"downLoadUrl": "a", "n": 3} yields just downLoadUrl.
                      for (const auto& item : m.urlConfig().items())
                          if (item.value().is_string())
                              out[item.key()] = item.value().get<std::string>();
                      return out;
                  })
        // The routine runs on the game manager, as the retry buttons start it.
        .Method("StartUpdateVersion", &VersionManager::RestartUpdateVersion)
        .Method("ClearOldData", &VersionManager::ClearOldData)
        .Method("initData", &VersionManager::initData)
        .Static("ClearDownLoadData", &VersionManager::ClearDownLoadData)
        .Static("CheckCanDownload", [] { VersionManager::CheckCanDownload(); })
        .Static("GetVersionTextPath", &VersionManager::GetVersionTextPath)
        .Method("GetPatchFile", &VersionManager::GetPatchFile)
        .Method("GetFullFile", &VersionManager::GetFullFile)
        .Method("GetDecivePath", &VersionManager::GetDecivePath);
    AtomicField(vm, "m_DownloadCount", VersionManager::m_DownloadCount);
    AtomicField(vm, "running", VersionManager::running);
    AtomicField(vm, "downloading", VersionManager::downloading);
    AtomicField(vm, "pauseDownload", VersionManager::pauseDownload);
    AtomicField(vm, "useMobileData", VersionManager::useMobileData);
    AtomicField(vm, "curDownLoadSize", VersionManager::curDownLoadSize);
}

}  // namespace shell

// Update messages cross from the version manager, which does not see Lua.
template struct bridge::ErasedConvert<shell::MessageStruct>;
