/*
 * Exposes the rewarded ad manager to scripts: reading ins gives the current instance without
 * creating one, while GetInstance creates it on the first request.
 */
#include "bridge/bridge.h"
#include "platform/ads/sharp_adv_manager.h"
#include "platform/platform_bindings.h"

namespace shell {

void BindSharpAdvManagerMembers(bridge::Class<SharpAdvManager>& c) {
    c.StaticProperty("ins", [] { return SharpAdvManager::ins.Get(); })
        .Static("GetInstance", &SharpAdvManager::GetInstance)
        .Method("Init", &SharpAdvManager::Init)
        .Method("IsVideoAdReady", &SharpAdvManager::IsVideoAdReady)
        .Method("Play", &SharpAdvManager::Play)
        .Method("ShowDebugger", &SharpAdvManager::ShowDebugger);
}

}  // namespace shell
