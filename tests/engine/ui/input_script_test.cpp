// Input scripts: what a script that is not right says, the off-screen entries left out with a
// log line, and the replay reaching the input in the frame (or at the time) each entry names.

#include "engine/ui/input_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/engine_test_util.h"
#include "engine/ui/ui_test_world.h"

namespace {

using engine::InputScript;

// Checks three stages of an input script: parsing, removal of off-screen entries and replay. Each
// table row feeds one faulty text to Parse and looks for a fragment of the expected message, so
// the rest of the wording may change freely. The other two tests parse a valid list first, then
// either filter it against a 64x32 screen or step a runtime on a fixed clock and record what the
// input reports in each frame.
struct BadScript {
    const char* name;
    const char* text;
    const char* error;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case prints its name
// rather than the struct's raw bytes.
void PrintTo(const BadScript& c, std::ostream* os) {
    *os << c.name;
}

class InputScriptErrorTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(InputScriptErrorTest, NamesTheFileTheEntryAndTheFault) {
    auto r = InputScript::Parse(GetParam().text, "drag.json");
    // Stops here if the text parses, since the checks below need an error to read.
    ASSERT_FALSE(r.IsOk());
    EXPECT_NE(r.Error().find("drag.json"), std::string::npos) << r.Error();
    EXPECT_NE(r.Error().find(GetParam().error), std::string::npos) << r.Error();
}

// Fragments that name an entry show the numbering from 1: the bare 7 after a valid first event is
// reported as entry 2. The 1e40 position is valid JSON but lies beyond the range of a float.
INSTANTIATE_TEST_SUITE_P(
    Table, InputScriptErrorTest,
    ::testing::Values(
        BadScript{"NotJson", "down at 10,10", "is not JSON"},
        BadScript{"NotAList", R"({"frame": 1})", "must be a JSON list"},
        BadScript{"NoType", R"([{"frame": 1, "x": 1, "y": 1}])", "entry 1: needs \"type\""},
        BadScript{"UnknownType", R"([{"frame": 1, "type": "swipe"}])", "unknown type \"swipe\""},
        BadScript{"NoWhen", R"([{"type": "back"}])", "either \"frame\" or \"time\""},
        BadScript{"BothWhens", R"([{"type": "back", "frame": 2, "time": 1}])", "either"},
        BadScript{"FrameZero", R"([{"type": "back", "frame": 0}])", "whole number from 1"},
        BadScript{"NegativeTime", R"([{"type": "back", "time": -1}])", "0 or more"},
        BadScript{"TapWithoutPosition", R"([{"type": "tap", "frame": 1}])", "needs \"x\""},
        BadScript{"OnlyX", R"([{"type": "down", "frame": 1, "x": 3}])", "both \"x\" and \"y\""},
        BadScript{"PositionNotANumber", R"([{"type": "down", "frame": 1, "x": "3", "y": 1}])",
                  "\"x\" must be a number"},
        BadScript{"PositionPastAMillion", R"([{"type": "down", "frame": 1, "x": 1e40, "y": 1}])",
                  "at most a million"},
        BadScript{"ScrollWithoutSteps", R"([{"type": "scroll", "frame": 1}])", "\"dy\""},
        BadScript{"UnknownKey", R"([{"type": "key", "frame": 1, "key": "home"}])",
                  "unknown key \"home\""},
        BadScript{"SecondEntryBad", R"([{"type": "back", "frame": 1}, 7])",
                  "entry 2: an event must be an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Columns run 0 to 63 and rows 0 to 31, so x 64 is the first column outside and y -1 the first row
// outside. Scroll and back carry no position here and stay.
TEST(InputScriptTest, OffScreenEntriesAreLeftOutWithALogLine) {
    auto r = InputScript::Parse(R"([{"frame": 1, "type": "down", "x": 10, "y": 10},
        {"frame": 2, "type": "move", "x": 64, "y": 10},
        {"frame": 3, "type": "up", "x": 10, "y": -1},
        {"frame": 4, "type": "scroll", "dy": 1},
        {"frame": 5, "type": "back"}])",
                                "drag.json");
    ASSERT_TRUE(r.IsOk()) << r.Error();
    // Must exist before DropOffScreen runs, or the two lines it logs would be missed.
    enginetest::LogCapture log;
    EXPECT_EQ(r->DropOffScreen(64, 32), 2u);
    ASSERT_EQ(r->Events().size(), 3u);
    // An entry keeps its number from the script after others are removed: the scroll is now at
    // index 1 but still entry 4.
    EXPECT_EQ(r->Events()[1].entry, 4u);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "Input script drag.json, entry 2: move at (64, 10) lies off the 64x32 screen; left "
              "out");
    EXPECT_NE(errors[1].find("entry 3: up at (10, -1)"), std::string::npos) << errors[1];
}

TEST(InputScriptTest, ReplaysEachEntryInTheFrameOrAtTheTimeItNames) {
    // This world's constructor has already attached the App to its own runtime, which is never
    // stepped here. The separate runtime below lets the player go first.
    uitest::UiWorld world(64, 32, 0.1);
    // At 0.1 s a frame, time 0.4 falls in frame 4, together with the release and the tap listed
    // after it.
    auto r = InputScript::Parse(R"([{"frame": 2, "type": "down", "x": 10, "y": 5},
        {"time": 0.4, "type": "move", "x": 20, "y": 5},
        {"frame": 4, "type": "up", "x": 20, "y": 6},
        {"frame": 4, "type": "tap", "x": 1, "y": 1},
        {"frame": 7, "type": "key", "key": "Back"}])",
                                "replay.json");
    ASSERT_TRUE(r.IsOk()) << r.Error();
    // Attached before the App's own step, as the program attaches it.
    engine::Runtime runtime(enginetest::FixedClock(0.1));
    auto player =
        std::make_shared<engine::InputScriptPlayer>(std::move(r).Value(), world.app().Input());
    engine::InputScriptPlayer::AttachTo(runtime, player);
    world.app().AttachTo(runtime);
    engine::Input& in = world.app().Input();
    std::vector<std::string> seen;
    // Runs one frame past the last entry, so frame 8 also shows that the key press of frame 7 does
    // not repeat.
    for (int frame = 1; frame <= 8; ++frame) {
        runtime.Step();
        std::string s = std::to_string(frame) + ":";
        // The three checks are independent, so a press and release squeezed into one frame would
        // read "down up" and fail the comparison.
        if (in.GetMouseButtonDown()) s += " down";
        if (in.GetMouseButtonUp()) s += " up";
        if (in.GetKeyDown(engine::KeyCode::Escape)) s += " back";
        s += " x=" + std::to_string(static_cast<int>(in.MousePosition().x));
        seen.push_back(s);
    }
    // The tap's press waits for the frame after the release, its release for the next one.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"1: x=0", "2: down x=10", "3: x=10", "4: up x=20",
                                        "5: down x=1", "6: up x=1", "7: back x=1", "8: x=1"}));
    EXPECT_TRUE(player->Finished());
}

}  // namespace
