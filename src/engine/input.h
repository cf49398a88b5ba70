#pragma once
// Key and pointer input of the headless device: presses are queued (by the device stand-in,
// tests or the command line's input script) and take effect at the start of a frame, so
// GetKeyDown reads like on a phone, where the back key arrives as Escape. At most one
// transition per key happens per frame, so a press queued twice is seen as two separate
// presses on later frames.
//
// The pointer is the phone's one touch (or a mouse's left button): positions in screen pixels,
// origin at the bottom-left corner, y up. Moves queued before a press or release take effect in
// the same frame; at most one press or release happens per frame, so a tap (press, then
// release) spans two frames, as the event system needs to see both.

#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "engine/vector2.h"

namespace engine {

enum class KeyCode {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,  // the Android back key
    Space = 32,
    Menu = 319,
};

class Input {
  public:
    // "Escape" (also "Back"), "Return", "Space", "Backspace", "Tab", "Menu"; case-insensitive.
    static std::optional<KeyCode> ParseKey(std::string_view name);

    // A tap: down at the next frame start, up at the one after.
    void PressKey(KeyCode key);
    // Holds the key down (or releases it) from the next frame start on.
    void SetKeyHeld(KeyCode key, bool held);

    // Applies queued transitions; the frame loop calls it first thing in every frame.
    void BeginFrame();

    bool GetKeyDown(KeyCode key) const;  // went down this frame
    bool GetKey(KeyCode key) const;      // is down
    bool GetKeyUp(KeyCode key) const;    // went up this frame
    bool AnyKeyDown() const;
    // Queued transitions not yet applied (keys and pointer).
    std::size_t Pending() const;

    // The pointer: moves to `position` and goes down / moves / goes up there; a scroll adds
    // wheel notches (y up is positive) at the pointer's position.
    void PressPointer(Vector2 position);
    void MovePointer(Vector2 position);
    void ReleasePointer(Vector2 position);
    void ScrollPointer(Vector2 delta);

    // Where the pointer is (the last position it was given); whether it has been anywhere yet.
    Vector2 MousePosition() const;
    bool MousePresent() const;
    bool GetMouseButtonDown() const;  // went down this frame
    bool GetMouseButton() const;      // is down
    bool GetMouseButtonUp() const;    // went up this frame
    // Wheel notches of this frame.
    Vector2 MouseScrollDelta() const;

  private:
    struct Event {
        KeyCode key;
        bool down;
        bool tap;
    };
    enum class PointerKind { Press, Move, Release, Scroll };
    struct PointerEvent {
        PointerKind kind;
        Vector2 value;
    };
    void ApplyPointer();

    mutable std::mutex mutex_;
    std::deque<Event> queue_;
    std::set<KeyCode> held_, down_, up_, tapped_;
    std::deque<PointerEvent> pointerQueue_;
    Vector2 pointer_;
    Vector2 scroll_;
    bool pointerPresent_ = false;
    bool pointerHeld_ = false;
    bool pointerDown_ = false;
    bool pointerUp_ = false;
};

}  // namespace engine
