#pragma once
// The shell's one modal message box, used before the scripts run (update errors, retry
// prompts) and by the scripts. The static operations act on the single instance in the scene
// and do nothing when there is none.
//
// Show sets the texts, rewires the buttons' click lists and shows the view. Without an
// onCancel it is a one-button dialog: the OK group moves to the middle, the Cancel group is
// hidden, and the close button acts like OK. The back key (Escape) closes a showing dialog and
// runs onCancel, or onOK when there is no onCancel.

#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/vector3.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"

namespace shell {

class ConfirmDialog : public engine::Behaviour {
  public:
    static void Show(std::string message, std::function<void()> onOK = {},
                     std::function<void()> onCancel = {}, std::string lb_BtnOK = "ok",
                     std::string lb_BtnCancel = "cancel", std::string lb_title = "Tip");
    static void Close();
    // Destroys the dialog's scene object (at the end of the frame) and forgets the instance
    // at once.
    static void Destroy();

    // Builds a complete dialog under `parent` (a root object when null): the "ConfirmDialog"
    // object with its hidden view, title and message labels, OK and Cancel buttons each in its
    // own group (button, then its parent, then the group) with a caption label, and the close
    // button. Returns the dialog's scene object; the dialog is the instance once it is active.
    static engine::SceneObject* CreateDefault(engine::SceneObject* parent);

    // Called at the end of every Show with the dialog, for headless runs that answer it.
    static inline std::function<void(ConfirmDialog&)> onShown;

    // The single dialog; null when none exists.
    static inline engine::Handle<ConfirmDialog> instance;

    // Whether the view itself is active (not whether a parent hides it).
    bool visible() const;
    void SetVisible(bool value);

    // What the dialog shows, for mirrors of it.
    std::string message() const;
    std::string title() const;
    std::string okCaption() const;
    std::string cancelCaption() const;
    // True when the last Show had no onCancel.
    bool IsOneButton() const { return oneButton_; }
    // Clicks on OK, Cancel or the close button, exactly as a player would: false when the
    // button is missing, hidden or disabled (a one-button dialog hides Cancel).
    bool PressOK();
    bool PressCancel();
    bool PressClose();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    engine::Handle<toolkit::UILabel> textMessage;
    engine::Handle<toolkit::UILabel> textTitle;
    engine::Handle<toolkit::UIButton> buttonOK;
    engine::Handle<toolkit::UIButton> buttonCancel;
    engine::Handle<toolkit::UIButton> buttonClose;
    engine::Handle<toolkit::UILabel> lb_ButtonOK;
    engine::Handle<toolkit::UILabel> lb_ButtonCancel;
    engine::Handle<engine::SceneObject> view;
    engine::Handle<engine::Transform> buttonOKGO;
    engine::Handle<engine::SceneObject> buttonCancelGO;

    std::function<void()> onOK;
    std::function<void()> onCancel;

    template <class D>
    static void Describe(D& d) {
        d.Name("ConfirmDialog").Base(engine::kClass<engine::Behaviour>);
        d.Field("textMessage", &ConfirmDialog::textMessage);
        d.Field("textTitle", &ConfirmDialog::textTitle);
        d.Field("buttonOK", &ConfirmDialog::buttonOK);
        d.Field("buttonCancel", &ConfirmDialog::buttonCancel);
        d.Field("buttonClose", &ConfirmDialog::buttonClose);
        d.Field("lb_ButtonOK", &ConfirmDialog::lb_ButtonOK);
        d.Field("lb_ButtonCancel", &ConfirmDialog::lb_ButtonCancel);
        d.Field("view", &ConfirmDialog::view);
        d.Field("buttonOKGO", &ConfirmDialog::buttonOKGO);
        d.Field("buttonCancelGO", &ConfirmDialog::buttonCancelGO);
        // The callbacks of the dialog on screen: set by Show, never stored in a file.
        d.Field("onOK", &ConfirmDialog::onOK, engine::kScriptOnly);
        d.Field("onCancel", &ConfirmDialog::onCancel, engine::kScriptOnly);
    }

  private:
    void Setup(std::string message, std::function<void()> ok, std::function<void()> cancel,
               std::string lb_BtnOK, std::string lb_BtnCancel, std::string lb_title);
    // Closes, then runs onCancel or (without one) onOK.
    void CloseThenCancel();
    void CloseThenOK();

    bool oneButton_ = false;
    // Where the OK group sat before a one-button dialog moved it, so a later two-button
    // dialog can put it back.
    bool okGroupMoved_ = false;
    engine::Vector3 okGroupPosition_{};
};

}  // namespace shell
