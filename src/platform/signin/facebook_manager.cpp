#include "platform/signin/facebook_manager.h"

namespace shell {

void FacebookManager::FBInit() {}

}  // namespace shell
