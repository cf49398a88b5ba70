#include "platform/firebase_dependencies.h"

namespace shell {

void FirebaseDependencies::CheckAndFixDependenciesAsync(std::function<void(int status)> done) {
    if (done) done(kAvailable);
}

void FirebaseDependencies::InitializeDefaultApp() {}

}  // namespace shell
