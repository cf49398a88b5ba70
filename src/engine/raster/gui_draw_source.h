#pragma once
// Turns what the immediate-mode GUI recorded in its last pass (labels, boxes, buttons,
// toggles, filled rectangles, areas, scroll views, automatic layout groups) into draw calls,
// so overlays such as the frame-rate meter show in pictures. GUI rectangles have their origin
// at the top-left corner, y down; the draw calls are in screen pixels, y up.
//
// Automatic layout is a plain one: inside an area (or the screen) calls stack from the top,
// a horizontal group places them side by side, a label is as tall as its text, a button a
// little taller, Space moves on, FlexibleSpace takes nothing, and a scroll view shows the
// rest of its group's room moved by its position and clipped to it. Fixed-rectangle calls
// are relative to the innermost area or scroll view.

#include <vector>

#include "engine/draw_list.h"
#include "engine/gui_recorder.h"

namespace engine {

class Font;

class GuiDrawSource {
  public:
    // Appends the calls for `commands`; without a font, text is left out (backgrounds stay).
    static void Draw(const std::vector<GuiCommand>& commands, DrawList& out,
                     const DrawTarget& target, Font* font);
};

}  // namespace engine
