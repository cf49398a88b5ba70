#pragma once
// The social SDK (Facebook). For now it carries the start-up initialisation the boot sequence
// calls; the SDK is not present on this platform, so it does nothing.

namespace shell {

class FacebookManager {
  public:
    // Initialises the social SDK, or reports the app as activated when it already is.
    static void FBInit();
};

}  // namespace shell
