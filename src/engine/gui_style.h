#pragma once
// How an immediate-mode GUI call draws its text: size, colour, alignment, wrapping. A font
// size of 0 takes the default skin's.

#include "engine/color.h"
#include "engine/text/text_anchor.h"

namespace engine {

struct GuiStyle {
    static constexpr int kDefaultFontSize = 14;

    int fontSize = 0;
    // The text colour in the normal state (multiplied by the GUI colour when drawn).
    Color normalTextColor{0.9f, 0.9f, 0.9f, 1};
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    bool richText = true;

    int EffectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }

    // The default skin's styles of labels, boxes and buttons.
    static GuiStyle Label() { return {}; }
    static GuiStyle Box() {
        GuiStyle s;
        s.alignment = TextAnchor::UpperCenter;
        s.normalTextColor = Color(0.8f, 0.8f, 0.8f, 1);
        return s;
    }
    static GuiStyle Button() {
        GuiStyle s;
        s.alignment = TextAnchor::MiddleCenter;
        s.wordWrap = false;
        s.normalTextColor = Color(0.95f, 0.95f, 0.95f, 1);
        return s;
    }
};

}  // namespace engine
