#pragma once
// Wires the shell together and into the engine's App. InstallShell registers every component
// class of the shell with the engine (before any scene loads, a package's first scene may carry
// any of them) and installs the hooks by which the lower layers reach the higher ones: the class
// table the Lua manager binds into each VM, the built-in procedures of the procedure controller,
// the frame-rate meter the game manager ticks, and the memory report the resource view shows.
// InstallStartComponents adds the start-up
// component that goes on the default first scene's "GameManager" object (MainBattleTest for a
// battle-test run, else Main) and the host settings from the package.

namespace engine {
class App;
}

namespace shell {

// Idempotent; tests that run managers without an App call it too.
void InstallShell();

void InstallStartComponents(engine::App& app);

// Native crash reports into the app's home (the crash logger's folder), taken in and uploaded
// by the crash logger of the next start.
void InstallCrashReports(engine::App& app);

}  // namespace shell
