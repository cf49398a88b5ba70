#pragma once
// The scripts' way to the managers: one accessor per manager, each the registry lookup under
// the manager's fixed name (nullptr when it is not registered), and a lookup of a bound class
// by name. The registry itself is not exposed. Scripts call them with a dot:
// LuaHelper.GetTimerManager().

#include <string_view>

#include "bridge/lua_ref.h"

namespace bridge {
class LuaState;
}

namespace shell {

class EventManager;
class GameManager;
class HttpManager;
class NetworkManager;
class ResourceManager;
class SoundManager;
class TimerManager;
class VersionManager;

class LuaHelper {
  public:
    static ResourceManager* GetResourceManager();
    static SoundManager* GetSoundManager();
    static GameManager* GetGameManager();
    static NetworkManager* GetNetworkManager();
    static VersionManager* GetVersionManager();
    static TimerManager* GetTimerManager();
    static HttpManager* GetHttpManager();
    static EventManager* GetEventManager();

    // The class table the VM knows under `name` (dotted names allowed), or an empty reference.
    static bridge::LuaRef GetType(bridge::LuaState& lua, std::string_view name);
};

}  // namespace shell
