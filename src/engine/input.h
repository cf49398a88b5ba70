#pragma once
// Key input of the headless device: presses are queued (by the device stand-in, tests or the
// command line) and take effect at the start of a frame, so GetKeyDown reads like on a phone,
// where the back key arrives as Escape. At most one transition per key happens per frame, so
// a press queued twice is seen as two separate presses on later frames.

#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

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
    // Queued transitions not yet applied.
    std::size_t Pending() const;

  private:
    struct Event {
        KeyCode key;
        bool down;
        bool tap;
    };
    mutable std::mutex mutex_;
    std::deque<Event> queue_;
    std::set<KeyCode> held_, down_, up_, tapped_;
};

}  // namespace engine
