#pragma once
// The first procedure, entered by the start-up. It throws away stale downloaded data, resets the
// resource manager, puts up the loading screen, makes sure the app can write its files (asking
// for the storage permission when it cannot) and then runs the version check, which switches
// on to "ProcInit" once the resources are current. It never ends itself.

#include <string>

#include "core/proc.h"
#include "engine/routine.h"

namespace shell {

class ProcUpdate : public Proc {
  public:
    static constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";
    // The storage probe's file, below the persistent data directory.
    static constexpr const char* kProbeFile = "/test.txt";

    void process() override {}
    void fixedUpdate() override {}
    void onBegin(const ProcParams& additionalParams) override;
    void onEnd() override {}

  private:
    static engine::Routine UpdateRoutine();
    // Whether "test" could be written to the probe file.
    static bool ProbeStorage();
    // After the explanation dialog: asks for the permission; the answer is handled on the main
    // thread.
    static void RequestStoragePermission();
    static void OnPermissionAnswer(bool granted);
};

}  // namespace shell
