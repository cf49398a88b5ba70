#pragma once
// The two host settings the scripts read: the package identifier and the central gateway URL.
// The gateway's host comes from the deployment settings; the scripts may replace the URL.

#include <string>

namespace engine {
class Package;
}

namespace shell {

struct HostConfig {
    static constexpr const char* packageName = "com.game.brakmor_lua";
    static constexpr int kCenterPort = 10240;
    static constexpr const char* kCenterPath = "/gateway/json.php";

    static inline std::string centerHost = "http://127.0.0.1:10240/gateway/json.php";

    // The gateway URL a package's settings give: "endpointHosts.center" as a whole URL when
    // present, else "gatewayHost" on the fixed port and path; empty when it sets neither.
    static std::string CenterHostOf(const engine::Package& package);
    // Sets centerHost from the package's settings when they name one.
    static void Load(const engine::Package& package);
};

}  // namespace shell
