#pragma once
// The crash and analytics SDK's start-up: its dependency check, and touching its default
// application instance so that it initialises. On the stand-in phone the check is answered
// by its analytics service, on a thread of its own as the SDK's task continuation is; without
// a device the SDK is absent and the check reports success at once.

#include <functional>

namespace shell {

class FirebaseDependencies {
  public:
    // The success status of the dependency check.
    static constexpr int kAvailable = 0;

    // Checks and fixes the SDK's dependencies; `done` gets the status when that finishes (on
    // the SDK's thread).
    static void CheckAndFixDependenciesAsync(std::function<void(int status)> done);
    // Touches the default application instance so that the SDK initialises.
    static void InitializeDefaultApp();
};

}  // namespace shell
