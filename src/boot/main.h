#pragma once
// The start-up component on the first scene's "GameManager" object. When created it decides
// the test mode, hands it to the crash logger (which it adds to its object) and, in the test
// mode, puts up the on-screen log viewer "Reporter"; on its first frame it starts the
// analytics, attribution and social services and calls AppFacade::StartUp.

#include <string>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/routine.h"

namespace engine {
class App;
}

namespace shell {

class Main : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("Main").Base(engine::kClass<engine::Behaviour>);
    }

    // The test mode decided by the last start-up component created; the crash log capture
    // has it as its test flag (CrashLogger::sIsTest).
    static bool IsTestMode() { return testMode_; }

    // The marker file in the persistent data directory, or the development editor on macOS
    // or Windows. A marker name that is not a plain file name never matches.
    static bool DecideTestMode(const engine::App& app);

    void Awake() override;
    void Start() override;

  private:
    // Puts up the "Reporter" log viewer unless one exists; a package without the template is
    // noted once.
    static void ShowReporter(engine::App& app);
    static engine::Routine SetAdvertiserTrackingEnabled();

    static inline bool testMode_ = false;
};

}  // namespace shell
