/*
 * Hands both start-up steps to the device's analytics service; without a device, done receives
 * kAvailable before the call returns and initialising does nothing.
 */
#include "platform/firebase_dependencies.h"

#include "device/analytics_service.h"
#include "platform/android_host.h"

namespace shell {

void FirebaseDependencies::CheckAndFixDependenciesAsync(std::function<void(int status)> done) {
    if (device::Device* d = AndroidHost::Phone()) {
        d->Analytics().CheckAndFixDependenciesAsync(std::move(done));
        return;
    }
    if (done) done(kAvailable);
}

void FirebaseDependencies::InitializeDefaultApp() {
    if (device::Device* d = AndroidHost::Phone()) d->Analytics().InitializeDefaultApp();
}

}  // namespace shell
