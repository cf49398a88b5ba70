#pragma once
// Wires the shell's start-up into the engine's App: the start-up component that goes on the
// default first scene's "GameManager" object (MainBattleTest for a battle-test run, else Main),
// the host settings from the package, and the start components' class names for scene files.

namespace engine {
class App;
}

namespace shell {

void InstallStartComponents(engine::App& app);

// Registers the start-up components and the other shell components a scene or template file
// may name ("Main", "MainBattleTest", "TestGuideMain", "UnDestroy", "ShowFPS",
// "RepeatCalcBattle"). Idempotent.
void RegisterStartComponentClasses();

}  // namespace shell
