#pragma once
// Build and resource versions of this client, shared by the version check and the scripts
// (which may read and change every one of them).

#include <cstdint>

namespace shell {

struct VersionInfo {
    // Sent as the update query's "cppversion".
    static inline std::int32_t resVersion = 1;
    // The installed resource version, worked out by the resource check.
    static inline std::int32_t localPatchVer = 0;
    // The current resource version announced by the update server.
    static inline std::int32_t onlinePatchVer = 0;
    // This client's own version: compared with the server's "MIN", sent to the gateway as
    // "version".
    static inline std::int32_t cppVersion = 190;
    // Sent as the update query's "coreversion".
    static inline std::int32_t coreVersion = 1;
    static inline std::int32_t buildVersion = 190;
    static inline std::int32_t bundleVersion = 5;
};

}  // namespace shell
