#pragma once
// The scripts' view of the game-server connection: NetworkManager, RequestMsg, Enigma.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterNetworkManagerLua(bridge::LuaState& lua);

}  // namespace shell
