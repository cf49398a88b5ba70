/*
 * Gathers key and pointer events and turns them into a state that holds still for a frame. The
 * press, move, release and scroll calls only queue; BeginFrame applies the queues, and the getters
 * show nothing of an event before that. One mutex guards queues and state alike. An event that
 * would change a key or the pointer button a second time in a frame stays queued, so a quick press
 * and release isn't lost to code that polls.
 */
#include "engine/input.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

std::optional<KeyCode> Input::ParseKey(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "escape" || lower == "back") return KeyCode::Escape;
    if (lower == "return" || lower == "enter") return KeyCode::Return;
    if (lower == "space") return KeyCode::Space;
    if (lower == "backspace") return KeyCode::Backspace;
    if (lower == "tab") return KeyCode::Tab;
    if (lower == "menu") return KeyCode::Menu;
    return std::nullopt;
}

void Input::PressKey(KeyCode key) {
    if (key == KeyCode::None) return;
    std::lock_guard lock(mutex_);
    // The second flag marks a tap: the BeginFrame after the one that presses the key releases it
    // without a SetKeyHeld call.
    queue_.push_back({key, true, true});
}

void Input::SetKeyHeld(KeyCode key, bool held) {
    if (key == KeyCode::None) return;
    std::lock_guard lock(mutex_);
    queue_.push_back({key, held, false});
}

// The down and up sets last one frame, while held_ carries over. Taps of the previous frame are
// released before queued events are applied, so two PressKey calls for one key take four frames:
// down, up, down, up.
void Input::BeginFrame() {
    std::lock_guard lock(mutex_);
    down_.clear();
    up_.clear();
    std::set<KeyCode> changed;
    // A tap released now counts as this frame's transition of its key.
    for (KeyCode key : tapped_) {
        held_.erase(key);
        up_.insert(key);
        changed.insert(key);
    }
    tapped_.clear();
    std::deque<Event> later;
    for (const Event& e : queue_) {
        // Once a key has changed, its remaining events wait in their order, while other keys go
        // on.
        if (changed.count(e.key)) {
            later.push_back(e);
            continue;
        }
        bool isDown = held_.count(e.key) != 0;
        // A tap on a key already held is dropped whole, so it doesn't release that key.
        if (e.down == isDown) {
            // Pressing a held key or releasing a free one changes nothing, as on a device.
            continue;
        }
        changed.insert(e.key);
        if (e.down) {
            held_.insert(e.key);
            down_.insert(e.key);
            if (e.tap) tapped_.insert(e.key);
        } else {
            held_.erase(e.key);
            up_.insert(e.key);
        }
    }
    queue_ = std::move(later);
    ApplyPointer();
}

// BeginFrame calls this with mutex_ held, so it must not lock again.
void Input::ApplyPointer() {
    pointerDown_ = pointerUp_ = false;
    scroll_ = {};
    while (!pointerQueue_.empty()) {
        // Copied, because pop_front destroys the front element while the event is still needed.
        const PointerEvent e = pointerQueue_.front();
        bool transition = e.kind == PointerKind::Press || e.kind == PointerKind::Release;
        // One press or release per frame: the next one waits, and so does what follows it.
        if (transition && (pointerDown_ || pointerUp_)) break;
        pointerQueue_.pop_front();
        // Scroll values are deltas: they add up over the frame and leave the pointer's position
        // alone.
        if (e.kind == PointerKind::Scroll) {
            scroll_ += e.value;
            continue;
        }
        pointer_ = e.value;
        pointerPresent_ = true;
        // A press while held or a release while free only moves the pointer, and doesn't use up
        // the frame's one transition.
        if (e.kind == PointerKind::Press && !pointerHeld_) {
            pointerHeld_ = pointerDown_ = true;
        } else if (e.kind == PointerKind::Release && pointerHeld_) {
            pointerHeld_ = false;
            pointerUp_ = true;
        }
    }
}

void Input::PressPointer(Vector2 position) {
    std::lock_guard lock(mutex_);
    pointerQueue_.push_back({PointerKind::Press, position});
}

void Input::MovePointer(Vector2 position) {
    std::lock_guard lock(mutex_);
    pointerQueue_.push_back({PointerKind::Move, position});
}

void Input::ReleasePointer(Vector2 position) {
    std::lock_guard lock(mutex_);
    pointerQueue_.push_back({PointerKind::Release, position});
}

void Input::ScrollPointer(Vector2 delta) {
    std::lock_guard lock(mutex_);
    pointerQueue_.push_back({PointerKind::Scroll, delta});
}

Vector2 Input::MousePosition() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

bool Input::MousePresent() const {
    std::lock_guard lock(mutex_);
    return pointerPresent_;
}

bool Input::GetMouseButtonDown() const {
    std::lock_guard lock(mutex_);
    return pointerDown_;
}

bool Input::GetMouseButton() const {
    std::lock_guard lock(mutex_);
    return pointerHeld_;
}

bool Input::GetMouseButtonUp() const {
    std::lock_guard lock(mutex_);
    return pointerUp_;
}

Vector2 Input::MouseScrollDelta() const {
    std::lock_guard lock(mutex_);
    return scroll_;
}

bool Input::GetKeyDown(KeyCode key) const {
    std::lock_guard lock(mutex_);
    return down_.count(key) != 0;
}

bool Input::GetKey(KeyCode key) const {
    std::lock_guard lock(mutex_);
    return held_.count(key) != 0;
}

bool Input::GetKeyUp(KeyCode key) const {
    std::lock_guard lock(mutex_);
    return up_.count(key) != 0;
}

bool Input::AnyKeyDown() const {
    std::lock_guard lock(mutex_);
    return !down_.empty();
}

// Includes events put off to a later frame; the release still due for an applied tap isn't
// counted.
std::size_t Input::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + pointerQueue_.size();
}

}  // namespace engine
