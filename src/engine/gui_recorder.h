#pragma once
// The immediate-mode GUI pass records what the components' OnGUI draw instead of rasterising
// it, so tests and the headless log viewer can read each frame's drawing. Clicks are simulated:
// a queued click (a point, or a button's text) is offered to the next pass, where the first
// button that matches it reports being pressed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/gui_style.h"
#include "engine/rect.h"
#include "engine/vector2.h"

namespace engine {

struct GuiCommand {
    enum class Kind {
        Label,
        Box,
        Button,
        Toggle,
        DrawRect,
        BeginArea,
        EndArea,
        BeginScrollView,
        EndScrollView,
        BeginHorizontal,
        EndHorizontal,
        BeginVertical,
        EndVertical,
        Space,
        FlexibleSpace,
    };
    Kind kind = Kind::Label;
    Rect rect;  // for automatic layout calls, empty
    std::string text;
    Color color;          // the GUI colour when it was drawn
    bool value = false;   // Button: pressed in this pass; Toggle: the state drawn
    float amount = 0;     // Space: pixels
    bool layout = false;  // placed by automatic layout
    // The caller's style for a label, box or button; the skin's for its kind when not set.
    std::optional<GuiStyle> style;
};

class GuiRecorder {
  public:
    void QueueClick(Vector2 point);
    void QueueClick(std::string buttonText);

    // Frame loop: opens and closes the pass; the last closed pass stays readable.
    void BeginPass();
    void EndPass();
    bool InPass() const { return inPass_; }

    // What the last finished pass drew.
    const std::vector<GuiCommand>& Commands() const { return last_; }
    // The texts of the last pass's labels, boxes, buttons and toggles, in drawing order.
    std::vector<std::string> Texts() const;
    bool Drew(std::string_view text) const;
    std::size_t PassCount() const { return passes_; }

    // Drawing (through engine::Gui during OnGUI).
    void Record(GuiCommand command);
    bool Pressed(const Rect& rect, const std::string& text, bool layout);
    Color CurrentColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }

  private:
    struct Click {
        std::optional<Vector2> point;
        std::string text;
    };

    std::vector<GuiCommand> current_;
    std::vector<GuiCommand> last_;
    std::vector<Click> queued_;
    std::vector<Click> offered_;
    Color color_ = Color::White();
    std::size_t passes_ = 0;
    bool inPass_ = false;
};

}  // namespace engine
