#include "engine/input.h"

#include <gtest/gtest.h>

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
    input.SetKeyHeld(KeyCode::Escape, false);
    EXPECT_EQ(Frames(input, 2),
              (std::vector<FrameState>{{false, false, true}, {false, false, false}}));
}

TEST(InputTest, KeysAreIndependent) {
    Input input;
    input.PressKey(KeyCode::Escape);
    input.PressKey(KeyCode::Return);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Return));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.AnyKeyDown());
    EXPECT_EQ(input.Pending(), 0u);
}

TEST(InputTest, ParsesKeyNamesIncludingTheBackKey) {
    EXPECT_EQ(Input::ParseKey("Back"), KeyCode::Escape);
    EXPECT_EQ(Input::ParseKey("escape"), KeyCode::Escape);
    EXPECT_EQ(Input::ParseKey("RETURN"), KeyCode::Return);
    EXPECT_EQ(Input::ParseKey("Menu"), KeyCode::Menu);
    EXPECT_EQ(Input::ParseKey("F13"), std::nullopt);
}

}  // namespace
