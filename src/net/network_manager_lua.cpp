/*
 * Registers three C++ classes with a Lua state so that scripts can call them. RequestMsg and
 * Enigma get a static "new" that returns a shared pointer; NetworkManager gets none here, so
 * scripts work on an existing instance. Lambdas wrap the methods that take bytes, receiving them
 * by value.
 */
#include "net/network_manager_lua.h"

#include <memory>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "net/enigma.h"
#include "net/network_manager.h"
#include "net/request_msg.h"

namespace shell {

using Bytes = std::vector<std::uint8_t>;

void RegisterNetworkManagerLua(bridge::LuaState& lua) {
    bridge::Class<RequestMsg>(lua, "RequestMsg")
        .Static("new",
                [](int requestID, float timeout) {
                    return std::make_shared<RequestMsg>(requestID, timeout);
                })
        .Method("Reset", &RequestMsg::Reset)
        .Method("SetMessage",
                [](RequestMsg& r, Bytes message) { r.SetMessage(std::move(message)); })
        .Method("KeepWaiting", &RequestMsg::KeepWaiting)
        .Property("Current", [](const RequestMsg& r) { return r.Current(); })
        .Property("RequestID", &RequestMsg::RequestID)
        .Property("Timeout", &RequestMsg::Timeout);

    // Held in a variable, unlike the other two, because LinkEngineBase takes the class object
    // before the members are added.
    bridge::Class<NetworkManager> nm(lua, "NetworkManager");
    LinkEngineBase(nm);
    nm.Method("Connect", &NetworkManager::Connect)
        .Method("Close", &NetworkManager::Close)
        .Method("SendMessageNotice",
                [](NetworkManager& m, int messageID, Bytes message) {
                    m.SendMessageNotice(messageID, std::move(message));
                })
        .Method(
            "SendRequestMsg",
            [](NetworkManager& m, int messageID, Bytes message, float timeout) {
                // Scripts poll and fill in the returned record. The default timeout of -1 makes
                // its KeepWaiting run without a limit.
                return m.SendRequestMsg(messageID, std::move(message), timeout);
            },
            bridge::Defaults(-1.0f))
        .Method("Tick", &NetworkManager::Tick)
        .Method("onConnectFinish", &NetworkManager::onConnectFinish)
        .Method("onDisconnected", &NetworkManager::onDisconnected)
        .Property("IsConnected", &NetworkManager::IsConnected);

    // Lua strings cannot change in place, so the scripts get the transformed bytes back.
    bridge::Class<Enigma>(lua, "Enigma")
        .Static("new", [](int initPos) { return std::make_shared<Enigma>(initPos); })
        .Method("Encrypt", [](Enigma& e, Bytes content) { return e.Encrypt(content); })
        .Method("Decrypt", [](Enigma& e, Bytes content) { return e.Decrypt(content); })
        .Property("position", &Enigma::Position);
}

}  // namespace shell

// This explicit instantiation emits the converter for NetworkManager pointers here, where the
// included header makes the class complete.
template struct bridge::ErasedConvert<shell::NetworkManager*>;
