#pragma once
// What holds memory right now: the asset bundles with their reference counts and who holds
// them (the bundles that depend on them, the bundle manager for its manifest, and the direct
// references of the scripts and the shell), the assets alive in each and those alive without a
// bundle, the engine objects the scripts hold values of (by class), the running routines (by
// owner) and the script timers (by the function they call).
//
// Take() reads the loaders and managers as they are; Lines() is the report, LeakLines() what
// of it is still held and should not be: taken after the scene unload at quit, every line
// there is a leak (the bundle manager's own manifest excepted). Main thread only.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace shell {

struct MemoryReport {
    struct Bundle {
        std::string path;
        int references = 0;
        // The loaded bundles that hold one reference each on this one.
        std::vector<std::string> dependents;
        // The bundle manager's own reference on its manifest.
        bool manifest = false;
        // What is left: references taken by the scripts' and the shell's loads.
        int direct = 0;
        bool loading = false;
        std::size_t assetsAlive = 0;
    };

    std::vector<Bundle> bundles;
    // Bundles the engine has loaded that the bundle manager does not keep, with their assets.
    std::map<std::string, std::size_t> untrackedBundles;
    std::size_t detachedAssets = 0;
    std::map<std::string, std::size_t> luaObjects;
    std::size_t luaDestroyedObjects = 0;
    std::map<std::string, std::size_t> routines;
    std::size_t scriptRoutines = 0;
    std::map<std::string, std::size_t> timers;

    // With `collectGarbage` the Lua VM is collected and the engine frees the assets nothing
    // watches any more first, so only what is really held is counted (for reports on demand,
    // not every frame).
    static MemoryReport Take(bool collectGarbage);

    std::vector<std::string> Lines() const;
    // Empty when nothing is held but the bundle manager's manifest.
    std::vector<std::string> LeakLines() const;
};

}  // namespace shell
