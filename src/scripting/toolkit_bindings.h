#pragma once
// The toolkit pieces the scripts use: EventDelegate, Color, the UI root, panels and their
// draw calls, widgets, sprites, textures, labels, buttons, event listeners, the UI camera
// (and its simulated click), box colliders, scroll views and their drag forwarder, grids,
// wrap content, springs, progress bars, colour tweens and Renderer.

namespace shell {

class ClassTable;

void AddToolkitClasses(ClassTable& t);

}  // namespace shell
