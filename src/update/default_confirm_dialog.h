#pragma once
// The confirm dialog of the default first scene. A package without a first scene of its own
// gets the engine's bare scene, which knows nothing of the shell's widgets; the shell adds the
// dialog under "init/RootUIContainer" at start-up so that the update's prompts have somewhere
// to appear.

namespace engine {
class SceneObject;
}

namespace shell {

class DefaultConfirmDialog {
  public:
    // Builds the dialog under the UI root unless a dialog instance already exists. Returns the
    // dialog's scene object, or nullptr when nothing was added (no UI root, or a dialog was
    // there already).
    static engine::SceneObject* Install();
};

}  // namespace shell
