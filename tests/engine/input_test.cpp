/*
 * Checks how queued input is handed out frame by frame. Tests queue key and pointer events, then
 * call BeginFrame, which applies as many as one frame may show, and read the state afterwards. A
 * press and its release never share a frame, so code that polls once per frame can't miss a short
 * tap. The Frames and PointerFrames helpers run several frames and return one row for each, which
 * the tests compare with a table.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::KeyCode;

// One row per frame: what GetKeyDown / GetKey / GetKeyUp answer for Escape.
struct FrameState {
    bool down, held, up;
    bool operator==(const FrameState&) const = default;
};

// BeginFrame has to come before the reads, since queued events change nothing until then.
std::vector<FrameState> Frames(Input& input, int count) {
    std::vector<FrameState> out;
    for (int i = 0; i < count; ++i) {
        input.BeginFrame();
        out.push_back({input.GetKeyDown(KeyCode::Escape), input.GetKey(KeyCode::Escape),
                       input.GetKeyUp(KeyCode::Escape)});
    }
    return out;
}

TEST(InputTest, ATapIsDownForOneFrameThenUp) {
    Input input;
    input.PressKey(KeyCode::Escape);
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape)) << "nothing changes before the frame starts";
    EXPECT_EQ(Frames(input, 3),
              (std::vector<FrameState>{
                  {true, true, false}, {false, false, true}, {false, false, false}}));
}

TEST(InputTest, TwoQueuedTapsAreSeenAsTwoPresses) {
    Input input;
    input.PressKey(KeyCode::Escape);
    // Two taps need four frames, down, up, down, up, because a key changes state at most once in a
    // frame.
    input.PressKey(KeyCode::Escape);
    EXPECT_EQ(Frames(input, 5), (std::vector<FrameState>{{true, true, false},
                                                         {false, false, true},
                                                         {true, true, false},
                                                         {false, false, true},
                                                         {false, false, false}}));
}

TEST(InputTest, HeldKeyStaysDownUntilReleased) {
    Input input;
    input.SetKeyHeld(KeyCode::Escape, true);
    input.SetKeyHeld(KeyCode::Escape, true);  // already held: no second press
    auto first = Frames(input, 3);
    EXPECT_EQ(first, (std::vector<FrameState>{
                         {true, true, false}, {false, true, false}, {false, true, false}}));
    // The release shows as "up" in the next frame only; the key is already no longer held in that
    // row.
    input.SetKeyHeld(KeyCode::Escape, false);
    EXPECT_EQ(Frames(input, 2),
              (std::vector<FrameState>{{false, false, true}, {false, false, false}}));
}

TEST(InputTest, KeysAreIndependent) {
    Input input;
    input.PressKey(KeyCode::Escape);
    input.PressKey(KeyCode::Return);
    // The one-change limit is per key, so both presses arrive in the same frame.
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Return));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.AnyKeyDown());
    // Zero although the releases of both taps are still to be shown in the next frame, so this
    // count doesn't include them.
    EXPECT_EQ(input.Pending(), 0u);
}

// Upper and lower case are treated alike, "Back" is another name for Escape, and an unknown name
// gives no value instead of a default key.
TEST(InputTest, ParsesKeyNamesIncludingTheBackKey) {
    EXPECT_EQ(Input::ParseKey("Back"), KeyCode::Escape);
    EXPECT_EQ(Input::ParseKey("escape"), KeyCode::Escape);
    EXPECT_EQ(Input::ParseKey("RETURN"), KeyCode::Return);
    EXPECT_EQ(Input::ParseKey("Menu"), KeyCode::Menu);
    EXPECT_EQ(Input::ParseKey("F13"), std::nullopt);
}

}  // namespace

namespace {

// One row per frame: the pointer's position and transitions, and the wheel.
struct PointerFrame {
    float x, y;
    bool down, held, up;
    float scroll;
    bool operator==(const PointerFrame&) const = default;
};
// Lets gtest print readable rows when a comparison fails.
std::ostream& operator<<(std::ostream& os, const PointerFrame& f) {
    return os << "(" << f.x << "," << f.y << (f.down ? " down" : "") << (f.held ? " held" : "")
              << (f.up ? " up" : "") << " scroll " << f.scroll << ")";
}

std::vector<PointerFrame> PointerFrames(Input& input, int count) {
    std::vector<PointerFrame> out;
    for (int i = 0; i < count; ++i) {
        input.BeginFrame();
        engine::Vector2 p = input.MousePosition();
        out.push_back({p.x, p.y, input.GetMouseButtonDown(), input.GetMouseButton(),
                       input.GetMouseButtonUp(), input.MouseScrollDelta().y});
    }
    return out;
}

TEST(InputTest, APointerTakesOnePressOrReleasePerFrameAndMovesBeforeIt) {
    Input input;
    EXPECT_FALSE(input.MousePresent());
    // A tap queued in one go: the release waits a frame, and so does the move after it.
    input.MovePointer({5, 5});
    input.PressPointer({10, 20});
    input.ReleasePointer({12, 20});
    input.MovePointer({30, 1});
    input.ScrollPointer({0, 1});
    input.ScrollPointer({0, 2});
    // Frame 1 moves to (5,5) and presses at (10,20), which uses up its one button change. Frame 2
    // releases at (12,20), then applies the move to (30,1) and both scrolls, 1 + 2 = 3. The wheel
    // is back to 0 in frame 3 while the position stays.
    EXPECT_EQ(PointerFrames(input, 3),
              (std::vector<PointerFrame>{{10, 20, true, true, false, 0},
                                         {30, 1, false, false, true, 3},
                                         {30, 1, false, false, false, 0}}));
    EXPECT_TRUE(input.MousePresent());
    EXPECT_EQ(input.Pending(), 0u);
}

TEST(InputTest, PressingAHeldPointerOnlyMovesIt) {
    Input input;
    input.PressPointer({1, 1});
    // Gives no second "down", but still waits for the next frame: row one shows (1,1), not (2,2).
    // Row two then moves to (2,2) and releases at (3,3).
    input.PressPointer({2, 2});
    input.ReleasePointer({3, 3});
    EXPECT_EQ(PointerFrames(input, 3), (std::vector<PointerFrame>{{1, 1, true, true, false, 0},
                                                                  {3, 3, false, false, true, 0},
                                                                  {3, 3, false, false, false, 0}}));
}

}  // namespace
