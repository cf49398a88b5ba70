#pragma once
// A script of pointer and key input, replayed into the device's input as the frames go by, so
// whole-program tests and a person can repeat a drag or a back press:
//
//   [ {"frame": 30, "type": "down", "x": 640, "y": 360},
//     {"frame": 32, "type": "move", "x": 640, "y": 300},
//     {"time": 1.5, "type": "up", "x": 640, "y": 250},
//     {"frame": 90, "type": "tap", "x": 100, "y": 100},
//     {"frame": 95, "type": "scroll", "dy": -1},
//     {"frame": 120, "type": "key", "key": "back"} ]
//
// Each entry names either the frame (from 1) or the time (unscaled seconds since the start)
// it is due at. Types: down, move, up (x, y: screen pixels from the bottom-left corner, y up),
// tap (down, and up a frame later), scroll (dx, dy wheel notches; optional x, y to move there
// first), key (a key name: back/escape, return, space, backspace, tab, menu) and back (the
// back key). Entries play in file order, each when it is due; a press or release waits a
// frame after the one before (the input takes one per frame).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/input.h"
#include "engine/vector2.h"

namespace engine {

class Runtime;

struct InputScriptEvent {
    enum class Type { Down, Move, Up, Tap, Scroll, Key };
    Type type = Type::Tap;
    std::optional<std::int64_t> frame;
    std::optional<double> time;
    bool hasPosition = false;
    Vector2 position;
    Vector2 scroll;
    KeyCode key = KeyCode::None;
    // Its place in the file, from 1 (for messages).
    std::size_t entry = 0;
};

class InputScript {
  public:
    // The error names `source`, the entry and the fault.
    static base::Result<InputScript> Parse(std::string_view text, const std::string& source);
    static base::Result<InputScript> Load(const std::filesystem::path& file);

    const std::vector<InputScriptEvent>& Events() const { return events_; }
    const std::string& Source() const { return source_; }
    // Leaves out the entries whose position lies off a screen of this size, logging an error
    // line for each; returns how many went.
    std::size_t DropOffScreen(int width, int height);

  private:
    std::vector<InputScriptEvent> events_;
    std::string source_;
};

class InputScriptPlayer {
  public:
    InputScriptPlayer(InputScript script, Input& input);

    // Feeds the input at every frame start. Attach it before App::AttachTo, so the events of
    // a frame reach the input before the frame reads it. The runtime keeps the player.
    static void AttachTo(Runtime& runtime, std::shared_ptr<InputScriptPlayer> player);

    // Hands over every event due by this frame and time.
    void Feed(std::int64_t frame, double time);
    bool Finished() const { return next_ >= script_.Events().size(); }

  private:
    InputScript script_;
    Input& input_;
    std::size_t next_ = 0;
};

}  // namespace engine
