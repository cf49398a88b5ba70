/*
 * Runs a message dialog through one shared instance, which a dialog claims when it wakes and gives
 * up when it is destroyed. Show fills that dialog through Setup, which stores the callbacks,
 * rewires the buttons and arranges them for one or two choices. A button click or the back key
 * hides the view first and then runs the matching callback. CreateDefault builds a complete dialog
 * in code, with the button nesting that Setup relies on.
 */
#include "ui/widgets/confirm_dialog.h"

#include <utility>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/transform.h"
#include "toolkit/event_delegate.h"
#include "toolkit/ui_camera.h"
#include "ui/widgets/ui_widget_components.h"

namespace shell {

namespace {

// The group a dialog button sits in: the parent of its parent.
engine::Transform* GroupOf(toolkit::UIButton* button) {
    if (!button) return nullptr;
    engine::Transform* parent = button->GetTransform().Parent();
    return parent ? parent->Parent() : nullptr;
}

void SetText(const engine::Handle<toolkit::UILabel>& label, std::string text) {
    if (auto* l = label.Get()) l->SetText(std::move(text));
}

std::string TextOf(const engine::Handle<toolkit::UILabel>& label) {
    auto* l = label.Get();
    return l ? l->text : std::string();
}

// Sends the click through the toolkit's camera instead of calling the handler directly. A missing,
// inactive or disabled button gives false and no click.
bool Press(const engine::Handle<toolkit::UIButton>& button) {
    toolkit::UIButton* b = button.Get();
    if (!b || !b->IsActiveAndEnabled()) return false;
    return toolkit::UICamera::Click(&b->Owner());
}

}  // namespace

// Without a current dialog the call does nothing and neither callback is kept. The onShown hook
// runs after Setup, so it sees the texts filled in and the view switched on.
void ConfirmDialog::Show(std::string message, std::function<void()> onOK,
                         std::function<void()> onCancel, std::string lb_BtnOK,
                         std::string lb_BtnCancel, std::string lb_title) {
    ConfirmDialog* dialog = instance.Get();
    if (!dialog) return;
    dialog->Setup(std::move(message), std::move(onOK), std::move(onCancel), std::move(lb_BtnOK),
                  std::move(lb_BtnCancel), std::move(lb_title));
    // A copy, so a presenter that replaces the hook finishes its own run.
    if (auto shown = onShown) shown(*dialog);
}

void ConfirmDialog::Close() {
    if (ConfirmDialog* dialog = instance.Get()) dialog->SetVisible(false);
}

void ConfirmDialog::Destroy() {
    ConfirmDialog* dialog = instance.Get();
    if (!dialog) return;
    // Cleared before the object is destroyed, so a Show or Close that follows finds no dialog
    // instead of one on its way out.
    instance.Reset();
    engine::Object::Destroy(&dialog->Owner());
}

void ConfirmDialog::Setup(std::string message, std::function<void()> ok,
                          std::function<void()> cancel, std::string lb_BtnOK,
                          std::string lb_BtnCancel, std::string lb_title) {
    onOK = std::move(ok);
    onCancel = std::move(cancel);
    // The cancel callback alone decides the layout: without one the dialog offers just OK,
    // whatever caption was passed for cancel.
    oneButton_ = !onCancel;
    SetText(textMessage, std::move(message));
    SetText(textTitle, std::move(lb_title));
    SetText(lb_ButtonOK, std::move(lb_BtnOK));
    SetText(lb_ButtonCancel, std::move(lb_BtnCancel));

    // The buttons may outlive the dialog (references into another object), so they hold it
    // weakly.
    const engine::Handle<ConfirmDialog> self(this);
    const toolkit::EventDelegate closeThenOK([self] {
        if (auto* d = self.Get()) d->CloseThenOK();
    });
    const toolkit::EventDelegate closeThenCancel([self] {
        if (auto* d = self.Get()) d->CloseThenCancel();
    });

    // assign replaces the whole click list. Adding instead would leave the handlers of earlier
    // dialogs in place, and one click would run the callback several times.
    if (auto* b = buttonOK.Get()) b->onClick.assign(1, closeThenOK);
    engine::Transform* okGroup = GroupOf(buttonOK.Get());
    engine::Transform* cancelGroup = GroupOf(buttonCancel.Get());
    if (!oneButton_) {
        if (auto* b = buttonCancel.Get()) b->onClick.assign(1, closeThenCancel);
        // The close button counts as cancel when there are two choices; in the one-button layout
        // it counts as OK.
        if (auto* b = buttonClose.Get()) b->onClick.assign(1, closeThenCancel);
        // Undo what an earlier one-button dialog did to the layout.
        if (okGroup && okGroupMoved_) okGroup->SetLocalPosition(okGroupPosition_);
        okGroupMoved_ = false;
        if (cancelGroup) cancelGroup->Owner().SetActive(true);
    } else {
        if (okGroup) {
            // The position is saved only on the first move. With two one-button dialogs in a row,
            // a second save would store (0, 0, 0) and lose the real place, which is (-150, -120,
            // 0) in the default layout. The next two-button dialog puts the group back and clears
            // the flag.
            if (!okGroupMoved_) okGroupPosition_ = okGroup->LocalPosition();
            okGroupMoved_ = true;
            okGroup->SetLocalPosition(engine::Vector3(0, 0, 0));
        }
        // The whole group is switched off, so anything else placed in it disappears along with the
        // button.
        if (cancelGroup) cancelGroup->Owner().SetActive(false);
        if (auto* b = buttonClose.Get()) b->onClick.assign(1, closeThenOK);
    }
    // Comes last, so the view appears with its texts, handlers and layout already in place.
    SetVisible(true);
}

void ConfirmDialog::CloseThenOK() {
    // Hiding must come before the callback: if the callback shows another dialog on this same
    // instance, hiding afterwards would close that new one.
    SetVisible(false);
    // A copy: the callback may show the next dialog, which replaces onOK.
    if (auto f = onOK) f();
}

void ConfirmDialog::CloseThenCancel() {
    SetVisible(false);
    // The copy matters here for the same reason as in CloseThenOK, and an empty callback is
    // skipped.
    if (auto f = onCancel) f();
}

// Looks only at the view's own active flag, so it stays true under an inactive parent; Update
// tests the hierarchy as well.
bool ConfirmDialog::visible() const {
    const engine::SceneObject* v = view.Get();
    return v && v->ActiveSelf();
}

void ConfirmDialog::SetVisible(bool value) {
    if (auto* v = view.Get()) v->SetActive(value);
}

// This getter and the three after it read the text back from the labels, so they give what is
// displayed now, or an empty string where a label is missing.
std::string ConfirmDialog::message() const {
    return TextOf(textMessage);
}
std::string ConfirmDialog::title() const {
    return TextOf(textTitle);
}
std::string ConfirmDialog::okCaption() const {
    return TextOf(lb_ButtonOK);
}
std::string ConfirmDialog::cancelCaption() const {
    return TextOf(lb_ButtonCancel);
}

bool ConfirmDialog::PressOK() {
    return Press(buttonOK);
}
bool ConfirmDialog::PressCancel() {
    return Press(buttonCancel);
}
bool ConfirmDialog::PressClose() {
    return Press(buttonClose);
}

void ConfirmDialog::Awake() {
    // The dialog that wakes last becomes the one Show uses; an earlier one stays in the scene but
    // is no longer reached through instance.
    instance = engine::Handle<ConfirmDialog>(this);
    SetVisible(false);
}

// visible() must stay first in the test below, because it is also the null check for view.
void ConfirmDialog::Update() {
    // Only a showing dialog answers the back key: a hidden one would otherwise rerun the last
    // dialog's action (often a quit) whenever the player presses back elsewhere.
    if (!visible() || !view->ActiveInHierarchy()) return;
    engine::App* app = engine::App::Current();
    if (!app || !app->Input().GetKeyDown(engine::KeyCode::Escape)) return;
    SetVisible(false);
    // The back key follows the same rule as the close button: cancel if there is a callback for
    // it, otherwise OK. Each callback is copied, as it may show a new dialog that replaces the
    // stored one.
    if (auto cancel = onCancel) {
        cancel();
    } else if (auto ok = onOK) {
        ok();
    }
}

void ConfirmDialog::OnDestroy() {
    // A newer dialog may have taken over instance by now, and the end of an old one must not clear
    // it.
    if (instance.Get() == this) instance.Reset();
}

// Builds the object tree, fills the dialog's references and returns the root. With a null parent
// the root is left without one.
engine::SceneObject* ConfirmDialog::CreateDefault(engine::SceneObject* parent) {
    UIWidgetComponents::Register();
    using engine::SceneObject;
    using engine::TransformKind;
    using engine::Vector3;

    SceneObject* root = SceneObject::Create("ConfirmDialog", TransformKind::Rect);
    // Built inactive so the dialog wakes (registers itself, hides its view) with every
    // reference already set.
    root->SetActive(false);
    if (parent) root->GetTransform().SetParent(&parent->GetTransform(), false);

    auto child = [](SceneObject* under, const char* name, Vector3 position = {}) {
        SceneObject* go = SceneObject::Create(name, TransformKind::Rect);
        go->GetTransform().SetParent(&under->GetTransform(), false);
        go->GetTransform().SetLocalPosition(position);
        return go;
    };
    // Makes a child that carries a label and returns the label, so the object itself is reached
    // through its component.
    auto label = [&](SceneObject* under, const char* name, Vector3 position = {}) {
        return child(under, name, position)->AddComponent<toolkit::UILabel>();
    };

    SceneObject* viewGo = child(root, "View");
    // The dialog sits on the root and not on the view it switches off, so hiding the view leaves
    // the dialog's own object active.
    auto* dialog = root->AddComponent<ConfirmDialog>();
    dialog->view = engine::Handle<SceneObject>(viewGo);
    dialog->textTitle = engine::Handle<toolkit::UILabel>(label(viewGo, "Title", {0, 160, 0}));
    dialog->textMessage = engine::Handle<toolkit::UILabel>(label(viewGo, "Message", {0, 40, 0}));
    dialog->buttonClose = engine::Handle<toolkit::UIButton>(
        child(viewGo, "ButtonClose", {300, 160, 0})->AddComponent<toolkit::UIButton>());

    // group / holder / button / caption: the setup finds a button's group as its grandparent.
    auto button = [&](const char* group, const char* name, Vector3 position,
                      engine::Handle<toolkit::UIButton>& buttonField,
                      engine::Handle<toolkit::UILabel>& captionField) {
        // Only the group gets the offset; holder and button stay at zero inside it. Moving the
        // group therefore moves button and caption together, which is how Setup centres OK at (0,
        // 0, 0).
        SceneObject* groupGo = child(viewGo, group, position);
        SceneObject* holder = child(groupGo, "Holder");
        SceneObject* buttonGo = child(holder, name);
        // The fields come in by reference, so this writes straight into the dialog's own handles.
        buttonField =
            engine::Handle<toolkit::UIButton>(buttonGo->AddComponent<toolkit::UIButton>());
        captionField = engine::Handle<toolkit::UILabel>(label(buttonGo, "Label"));
        return groupGo;
    };
    SceneObject* okGroup =
        button("ButtonOKGroup", "ButtonOK", {-150, -120, 0}, dialog->buttonOK, dialog->lb_ButtonOK);
    SceneObject* cancelGroup = button("ButtonCancelGroup", "ButtonCancel", {150, -120, 0},
                                      dialog->buttonCancel, dialog->lb_ButtonCancel);
    // Both of these refer to the groups, not to the buttons inside them.
    dialog->buttonOKGO = engine::Handle<engine::Transform>(&okGroup->GetTransform());
    dialog->buttonCancelGO = engine::Handle<SceneObject>(cancelGroup);

    // Waking hides the view, so the new dialog stays unseen until the first Show.
    root->SetActive(true);
    return root;
}

}  // namespace shell
