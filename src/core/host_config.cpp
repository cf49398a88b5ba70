/*
 * Works out the gateway URL from a package's settings and stores it in the static centerHost,
 * which keeps its previous value when the settings give none.
 */
#include "core/host_config.h"

#include "engine/package.h"

namespace shell {

std::string HostConfig::CenterHostOf(const engine::Package& package) {
    const base::Json& config = package.Config();
    if (auto hosts = config.find("endpointHosts"); hosts != config.end() && hosts->is_object()) {
        // A center that is missing, empty or not a string falls through to gatewayHost.
        if (auto center = hosts->find("center");
            center != hosts->end() && center->is_string() && !center->get<std::string>().empty())
            return center->get<std::string>();
    }
    const std::string host = package.ConfigString("gatewayHost");
    if (host.empty()) return {};
    return "http://" + host + ":" + std::to_string(kCenterPort) + kCenterPath;
}

void HostConfig::Load(const engine::Package& package) {
    if (std::string url = CenterHostOf(package); !url.empty()) centerHost = std::move(url);
}

}  // namespace shell
