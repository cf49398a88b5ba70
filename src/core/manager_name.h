#pragma once
// The registry names of the ten managers. Fixed and case-sensitive: the version manager is
// "Versionmanager" and the timer manager "TimeManager".

namespace shell {

struct ManagerName {
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Game = "GameManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Sound = "SoundManager";
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Resource = "ResourceManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* Version = "Versionmanager";
    static constexpr const char* Event = "EventManager";
    static constexpr const char* HTTP = "HttpManager";
};

}  // namespace shell
