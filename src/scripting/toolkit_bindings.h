#pragma once
// The toolkit pieces the scripts use: EventDelegate, UIButton, UIEventListener, UICamera (the
// simulated click), Color, UIWidget, UISprite, UILabel, UIProgressBar and Renderer.

namespace shell {

class ClassTable;

void AddToolkitClasses(ClassTable& t);

}  // namespace shell
