#pragma once
// Registers the UI widgets with the engine's component registry, with the fields scenes set:
// UIComponentBase (templatePath), WidgetUIBase, BtnTemplate (btnList, showBtn, label, numLabel,
// con), UIEvent (eventName, eventTag), UIEffect (order), UIParam (param), MapElementId (Eid),
// ConfirmDialog (its label, button and object references). Registers the toolkit's components
// too. Idempotent; call it before loading a scene that uses them.

namespace shell {

class UIWidgetComponents {
  public:
    static void Register();
};

}  // namespace shell
