#pragma once
// The crash and analytics SDK's start-up: its dependency check, and touching its default
// application instance so that it initialises. The SDK is not present on this platform: the
// check reports success at once and the initialisation does nothing.

#include <functional>

namespace shell {

class FirebaseDependencies {
  public:
    // The success status of the dependency check.
    static constexpr int kAvailable = 0;

    // Checks and fixes the SDK's dependencies; `done` gets the status when that finishes.
    static void CheckAndFixDependenciesAsync(std::function<void(int status)> done);
    // Touches the default application instance so that the SDK initialises.
    static void InitializeDefaultApp();
};

}  // namespace shell
