/*
 * Turns immediate-mode drawing calls into commands for the current runtime's recorder. Drawing
 * goes through Put, which drops the call when there is no runtime or no open pass. Buttons and
 * toggles first ask the recorder whether a queued click hits them and then record the outcome.
 * Begin and End calls are recorded like the rest, in call order.
 */
#include "engine/gui.h"

#include "engine/gui_recorder.h"
#include "engine/runtime.h"

namespace engine {

namespace {
using K = GuiCommand::Kind;

GuiRecorder* Rec() {
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Gui().InPass()) return nullptr;
    return &rt->Gui();
}

// The colour is copied into the command at the time of the call, so a later SetColor affects only
// the commands that follow it.
void Put(K kind, const Rect& r, const std::string& text, bool layout, bool value = false,
         float amount = 0, const GuiStyle* style = nullptr) {
    if (GuiRecorder* g = Rec()) {
        GuiCommand c;
        if (style) c.style = *style;
        c.kind = kind;
        c.rect = r;
        c.text = text;
        c.color = g->CurrentColor();
        c.layout = layout;
        c.value = value;
        c.amount = amount;
        g->Record(std::move(c));
    }
}
}  // namespace

void Gui::Label(const Rect& r, const std::string& text) {
    Put(K::Label, r, text, false);
}
void Gui::Box(const Rect& r, const std::string& text) {
    Put(K::Box, r, text, false);
}
void Gui::DrawRect(const Rect& r) {
    Put(K::DrawRect, r, {}, false);
}

bool Gui::Button(const Rect& r, const std::string& text) {
    GuiRecorder* g = Rec();
    // Pressed is asked once per call, because a hit uses up the click; the one result goes both
    // into the command and to the caller.
    bool pressed = g && g->Pressed(r, text, false);
    Put(K::Button, r, text, false, pressed);
    return pressed;
}

void Gui::Label(const Rect& r, const std::string& text, const GuiStyle& style) {
    Put(K::Label, r, text, false, false, 0, &style);
}
void Gui::Box(const Rect& r, const std::string& text, const GuiStyle& style) {
    Put(K::Box, r, text, false, false, 0, &style);
}
bool Gui::Button(const Rect& r, const std::string& text, const GuiStyle& style) {
    GuiRecorder* g = Rec();
    bool pressed = g && g->Pressed(r, text, false);
    Put(K::Button, r, text, false, pressed, 0, &style);
    return pressed;
}
void Gui::LabelLayout(const std::string& text, const GuiStyle& style) {
    Put(K::Label, {}, text, true, false, 0, &style);
}
bool Gui::ButtonLayout(const std::string& text, const GuiStyle& style) {
    GuiRecorder* g = Rec();
    // A laid-out button has no rectangle to test, so only a click queued by text can press it.
    bool pressed = g && g->Pressed({}, text, true);
    Put(K::Button, {}, text, true, pressed, 0, &style);
    return pressed;
}

bool Gui::Toggle(const Rect& r, bool value, const std::string& text) {
    GuiRecorder* g = Rec();
    // The click flips the value before it is recorded: a toggle passed true and clicked is drawn
    // and returned as false. The caller must keep the result, since nothing here stores it.
    if (g && g->Pressed(r, text, false)) value = !value;
    Put(K::Toggle, r, text, false, value);
    return value;
}

// Unlike SetColor, this also reads the recorder's colour outside a pass.
Color Gui::GetColor() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->Gui().CurrentColor() : Color::White();
}

void Gui::SetColor(Color c) {
    if (GuiRecorder* g = Rec()) g->SetColor(c);
}

void Gui::LabelLayout(const std::string& text) {
    Put(K::Label, {}, text, true);
}

bool Gui::ButtonLayout(const std::string& text) {
    GuiRecorder* g = Rec();
    bool pressed = g && g->Pressed({}, text, true);
    Put(K::Button, {}, text, true, pressed);
    return pressed;
}

void Gui::BeginArea(const Rect& r) {
    Put(K::BeginArea, r, {}, false);
}
void Gui::EndArea() {
    Put(K::EndArea, {}, {}, false);
}
Vector2 Gui::BeginScrollView(Vector2 position) {
    // The scroll offset travels in the rectangle's x and y, with no size, and the position is
    // returned unchanged.
    Put(K::BeginScrollView, {position.x, position.y, 0, 0}, {}, true);
    return position;
}
void Gui::EndScrollView() {
    Put(K::EndScrollView, {}, {}, true);
}
void Gui::BeginHorizontal() {
    Put(K::BeginHorizontal, {}, {}, true);
}
void Gui::EndHorizontal() {
    Put(K::EndHorizontal, {}, {}, true);
}
void Gui::BeginVertical() {
    Put(K::BeginVertical, {}, {}, true);
}
void Gui::EndVertical() {
    Put(K::EndVertical, {}, {}, true);
}
void Gui::Space(float pixels) {
    Put(K::Space, {}, {}, true, false, pixels);
}
void Gui::FlexibleSpace() {
    Put(K::FlexibleSpace, {}, {}, true);
}

}  // namespace engine
