#pragma once
// Immediate-mode drawing for OnGUI: fixed-rectangle calls and their automatically laid out
// counterparts (the *Layout names). Everything is recorded by the current runtime's
// GuiRecorder; outside the GUI pass calls do nothing and buttons are never pressed.

#include <string>

#include "engine/color.h"
#include "engine/gui_style.h"
#include "engine/rect.h"
#include "engine/vector2.h"

namespace engine {

class Gui {
  public:
    static void Label(const Rect& r, const std::string& text);
    static void Box(const Rect& r, const std::string& text = {});
    static bool Button(const Rect& r, const std::string& text);
    // The same drawn with a style of the caller's (its font size, text colour, alignment).
    static void Label(const Rect& r, const std::string& text, const GuiStyle& style);
    static void Box(const Rect& r, const std::string& text, const GuiStyle& style);
    static bool Button(const Rect& r, const std::string& text, const GuiStyle& style);
    static bool Toggle(const Rect& r, bool value, const std::string& text);
    // A rectangle filled with the current colour (a backdrop).
    static void DrawRect(const Rect& r);
    static Color GetColor();
    static void SetColor(Color c);

    static void LabelLayout(const std::string& text);
    static bool ButtonLayout(const std::string& text);
    static void LabelLayout(const std::string& text, const GuiStyle& style);
    static bool ButtonLayout(const std::string& text, const GuiStyle& style);
    static void BeginArea(const Rect& r);
    static void EndArea();
    static Vector2 BeginScrollView(Vector2 position);
    static void EndScrollView();
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    static void Space(float pixels);
    static void FlexibleSpace();
};

}  // namespace engine
