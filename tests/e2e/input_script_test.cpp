// brakmor --input: a replayed drag scrolls a script's toolkit list, the back key answers the
// update's confirm dialog, and scripts that are not right stop the start (not JSON, not a
// file) or lose their off-screen entries with an error line.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_package.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Brakmor;
using e2e::kDemoPackage;
using e2e::ScriptPackage;
using testsupport::ProcessResult;
using testsupport::TempDir;
using testsupport::WriteFile;

// Counts newline characters, adding each comparison as 0 or 1. A last line without its newline is
// not counted: "a\nb" gives 1, and a lone message with no newline gives 0.
std::size_t LineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Takes the first place where the label is followed by one space and a number, so "drag finished
// at 50" gives 50. The label goes into the pattern unescaped and must hold no regex special
// characters. With no match it throws, which gtest reports as a failure of the running test with
// the whole text in the message.
double NumberAfter(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"( (-?[0-9.]+))")))
        throw std::runtime_error("no \"" + label + "\" in:\n" + text);
    // Group 1 is the number alone. The pattern knows no exponent, so of a value printed as 1e-05
    // only the 1 would be read.
    return std::stod(m[1].str());
}

// The script prints a line at each stage of the drag and the test reads frame numbers and offsets
// back from those lines. The visible area is 100 high while the item is 600 high, from y 50 down
// to -550, so there are 500 units of hidden list to scroll into.
TEST(InputScriptE2eTest, AReplayedDragScrollsTheScriptsList) {
    ScriptPackage package("brakmor-e2e-drag");
    package.Script("Main.lua", R"(
        Main = function()
            local root = GameObject.new("UI Root")
            root:AddComponent("UIRoot").manualHeight = 1080
            local cam = GameObject.new("Camera")
            cam.transform:SetParent(root.transform, false)
            cam:AddComponent("UICamera")
            local view = GameObject.new("View")
            view.transform:SetParent(root.transform, false)
            local panel = view:AddComponent("UIPanel")
            panel.clipping = UIDrawCall.Clipping.SoftClip
            panel.baseClipRegion = Vector4.new(0, 0, 200, 100)
            panel.clipSoftness = Vector2.new(0, 0)
            local sv = view:AddComponent("UIScrollView")
            sv.movement = UIScrollView.Movement.Vertical
            local function y() return sv.transform.localPosition.y end
            sv.onDragStarted = function() print("drag started in frame " .. Time.frameCount) end
            sv.onDragFinished = function() print("drag finished at " .. y()) end
            sv.onStoppedMoving = function() print("stopped at " .. y()) end
            local item = GameObject.new("Item")
            item.transform:SetParent(view.transform, false)
            local sprite = item:AddComponent("UISprite")
            sprite.width = 200
            sprite.height = 600
            sprite.pivot = UIWidget.Pivot.Top
            item.transform.localPosition = Vector3.new(0, 50, 0)
            item:AddComponent("BoxCollider")
            sprite.autoResizeBoxCollider = true
            item:AddComponent("UIDragScrollView")
            print("ready in frame " .. Time.frameCount)
        end
    )");
    // On the 1920x1080 screen the press at (960, 520) is 20 pixels from the centre, well within
    // the 100-high clip region, so it lands on the item. The pointer then travels 10 and 50 pixels
    // in separate frames, so that the threshold and the scrolling can be told apart.
    WriteFile(package.Dir() / "drag.json", R"([
        {"frame": 40, "type": "down", "x": 960, "y": 520},
        {"frame": 41, "type": "move", "x": 960, "y": 530},
        {"frame": 42, "type": "move", "x": 960, "y": 580},
        {"frame": 43, "type": "up", "x": 960, "y": 580}])");
    // 150 frames of 0.02 are 3 seconds on the virtual clock. The release is in frame 43, so over
    // 100 frames remain for the list to come to rest and print its last line.
    ProcessResult r = package.Run(150, {"--input", (package.Dir() / "drag.json").string()});
    ASSERT_TRUE(e2e::RanAllFrames(r, 150)) << r.err;
    // The list must exist before the press of frame 40. If Main ran later, the press would find
    // nothing to drag and the numbers below would mean nothing.
    ASSERT_LT(NumberAfter(r.out, "ready in frame"), 40) << r.out;
    // The threshold of 10 is passed in frame 41; the next 50 pixels scroll the list by 50.
    EXPECT_EQ(NumberAfter(r.out, "drag started in frame"), 41) << r.out;
    // The pointer moved 60 pixels in all, but the 10 that went into passing the threshold do not
    // move the list.
    EXPECT_EQ(NumberAfter(r.out, "drag finished at"), 50) << r.out;
    // The release's momentum carries it further before it stops.
    EXPECT_GT(NumberAfter(r.out, "stopped at"), 50) << r.out;
    // All four entries count as played, so none was dropped as off-screen or left waiting at the
    // end of the run.
    EXPECT_NE(r.err.find("all 4 events played"), std::string::npos) << r.err;
}

// The device file answers dialogs with "confirm" after its delay, so a cancelled update can come
// only from the replayed back key and not from the device's default.
TEST(InputScriptE2eTest, TheBackKeyAnswersTheUpdatesConfirmDialog) {
    TempDir dir;
    // No update server: the version check fails and asks; the device would wait a minute.
    WriteFile(dir / "phone.json", R"({"dialogs": {"default": "confirm", "terminal": false,
                                     "delay": 60}})");
    std::string backs = "[";
    // Forty presses, one every quarter second from 0.25 to 10 seconds. This run has no --fixed-dt
    // and the dialog's moment is not known beforehand, so the key is repeated until one press
    // meets it. The comma goes before each entry but the first, as JSON allows none after the
    // last.
    for (int i = 1; i <= 40; ++i)
        backs += std::string(i > 1 ? "," : "") + R"({"time": )" + std::to_string(i * 0.25) +
                 R"(, "type": "back"})";
    WriteFile(dir / "back.json", backs + "]");
    ProcessResult r =
        Brakmor({"--home", (dir / "home").string(), "--device", (dir / "phone.json").string(),
                 "--input", (dir / "back.json").string(), "--frames", "900"});
    // The back key cancels the dialog, and a cancelled update ends the program with 3.
    EXPECT_TRUE(r.Exited(3)) << r.exitCode << "\n" << r.err;
    EXPECT_NE(r.err.find("update cancelled"), std::string::npos) << r.err;
    // Far fewer than the 900 frames asked for: the dialog's answer ended the run, not the frame
    // limit.
    EXPECT_LT(NumberAfter(r.err, "quit after"), 600) << r.err;
}

// One row per kind of unusable script. The reason is a part of the error line that tells this
// fault from the others.
struct BadInput {
    const char* name;
    const char* content;  // nullptr: the path is a directory
    const char* reason;
};

TEST(InputScriptE2eTest, AScriptThatIsNotRightStopsTheStartWithOneLine) {
    const BadInput cases[] = {{"NotJson", "drag down", "is not JSON"},
                              {"NotAList", R"({"frame": 1})", "must be a JSON list"},
                              {"UnknownType", R"([{"frame": 1, "type": "pinch"}])", "entry 1"},
                              {"Directory", nullptr, "is a directory"}};
    // Each row gets a new scratch directory, so a file or folder called input.json from one row
    // cannot affect the next.
    for (const BadInput& c : cases) {
        TempDir dir;
        fs::path script = dir / "input.json";
        if (c.content)
            WriteFile(script, c.content);
        else
            fs::create_directories(script);
        ProcessResult r = Brakmor({"--home", (dir / "home").string(), "--fixed-dt", "0.02",
                                   "--frames", "3", "--input", script.string()});
        EXPECT_TRUE(r.Exited(2)) << c.name << ": " << r.err;
        // Exactly one newline on stderr: the reason is printed once, as a finished line, with
        // nothing before or after it.
        EXPECT_EQ(LineCount(r.err), 1u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    }
    // A path that does not exist also ends with 2. No --home is given here, so the Brakmor helper
    // marks no test device, and only the exit code is checked.
    ProcessResult missing =
        Brakmor({"--fixed-dt", "0.02", "--frames", "3", "--input", "/no/such/input.json"});
    EXPECT_TRUE(missing.Exited(2)) << missing.err;
}

TEST(InputScriptE2eTest, OffScreenEntriesAreLeftOutWithAnErrorLineAndTheRunGoesOn) {
    TempDir dir;
    // The first tap's x of 4000 is past the 1920-pixel width, while the second lies on the screen
    // and must still be played.
    WriteFile(dir / "input.json", R"([{"frame": 2, "type": "tap", "x": 4000, "y": 10},
                                      {"frame": 3, "type": "tap", "x": 10, "y": 10}])");
    ProcessResult r = Brakmor({"--home", (dir / "home").string(), "--fixed-dt", "0.02", "--frames",
                               "6", "--input", (dir / "input.json").string()});
    ASSERT_TRUE(e2e::RanAllFrames(r, 6)) << r.err;
    // Entries are numbered from 1 in the messages, so "entry 1" is the first of the list.
    EXPECT_NE(r.err.find("entry 1: tap at (4000, 10) lies off the 1920x1080 screen; left out"),
              std::string::npos)
        << r.err;
    // The total counts only the entries that were kept: two were written, one was left out, one is
    // played.
    EXPECT_NE(r.err.find("all 1 events played"), std::string::npos) << r.err;
}

}  // namespace
