/*
 * Publishes the event names and the event manager to a Lua VM. Registering, unregistering and
 * dispatching take either an integer or a text key, as pairs of overloads that wrap the script
 * function in an EventHandler or pass the parameter on, so script handlers join the same chains as
 * C++ ones. The listener aliases, the handler counts and the VM override are not bound.
 */
#include "core/event_manager_lua.h"

#include <cstdint>
#include <string_view>

#include "bridge/bridge.h"
#include "core/event_def.h"
#include "core/event_manager.h"

namespace shell {

void RegisterEventManagerLua(bridge::LuaState& lua) {
    // The C++ constants are passed, not repeated text, so SYS_TCP_CONNECT_FINISH reaches the
    // scripts with its differing value.
    bridge::Class<EventDef>(lua, "EventDef")
        .Constant("UI_ON_VERSIONUPDATE_MESSAGE", EventDef::UI_ON_VERSIONUPDATE_MESSAGE)
        .Constant("EVENT_START_PHP_REQ", EventDef::EVENT_START_PHP_REQ)
        .Constant("EVENT_END_PHP_REQ", EventDef::EVENT_END_PHP_REQ)
        .Constant("EVENT_TIMEOUT_PHP_REQ", EventDef::EVENT_TIMEOUT_PHP_REQ)
        .Constant("EVENT_ERROR_PHP_REQ", EventDef::EVENT_ERROR_PHP_REQ)
        .Constant("EVENT_BACKGROUND_REQUEST_TIMEOUT", EventDef::EVENT_BACKGROUND_REQUEST_TIMEOUT)
        .Constant("SYS_NETWORK_ERROR", EventDef::SYS_NETWORK_ERROR)
        .Constant("SYS_ANOTHER_DAY", EventDef::SYS_ANOTHER_DAY)
        .Constant("SYS_TCP_CONNECT_FINISH", EventDef::SYS_TCP_CONNECT_FINISH)
        .Constant("SYS_TCP_DISCONNECTED", EventDef::SYS_TCP_DISCONNECTED)
        .Constant("BATTLE_EVENT", EventDef::BATTLE_EVENT)
        .Constant("UNZIP_PROGRESS", EventDef::UNZIP_PROGRESS)
        .Constant("CHECK_CONFIGMD5_PROGRESS", EventDef::CHECK_CONFIGMD5_PROGRESS)
        .Constant("GOOGLE_SIGN_IN_RES", EventDef::GOOGLE_SIGN_IN_RES)
        .Constant("GOOGLE_SIGN_OUT_RES", EventDef::GOOGLE_SIGN_OUT_RES);

    // Lets scripts leave out the parameter: a dispatch with just the key 5 arrives with a default
    // ScriptValue, like the C++ default argument.
    const auto none = bridge::Defaults(ScriptValue{});
    bridge::Class<EventManager>(lua, "EventManager")
        .Base<Manager>()
        .Method("RegisterEvent",
                [](EventManager& m, std::int32_t id, bridge::LuaFunction f) {
                    m.RegisterEvent(id, EventHandler(std::move(f)));
                })
        .Method("RegisterEvent",
                [](EventManager& m, std::string_view name, bridge::LuaFunction f) {
                    m.RegisterEvent(name, EventHandler(std::move(f)));
                })
        .Method("UnregisterEvent",
                [](EventManager& m, std::int32_t id, bridge::LuaFunction f) {
                    // The wrapper is new on each call, but equality looks at the Lua function
                    // inside, so it still finds the registered one. Scripts must pass the same
                    // function value; a closure created afresh matches nothing.
                    m.UnregisterEvent(id, EventHandler(std::move(f)));
                })
        .Method("UnregisterEvent",
                [](EventManager& m, std::string_view name, bridge::LuaFunction f) {
                    m.UnregisterEvent(name, EventHandler(std::move(f)));
                })
        .Method(
            "DispatchEvent",
            [](EventManager& m, std::int32_t id, ScriptValue param) {
                m.DispatchEvent(id, std::move(param));
            },
            none)
        .Method(
            "DispatchEvent",
            [](EventManager& m, std::string_view name, ScriptValue param) {
                m.DispatchEvent(name, std::move(param));
            },
            none)
        .Method("Clear", &EventManager::Clear)
        .Property("IsMainThread", &EventManager::IsMainThread);
}

}  // namespace shell
