// The hierarchy overlay on a 1000 × 600 screen with a font: what its GUI pass draws (and so
// what a screenshot shows), the buttons pressed through the GUI's click queue, and the event
// system switched off while the overlay is open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/app.h"
#include "engine/gui_recorder.h"
#include "engine/raster/screen_capture.h"
#include "engine/raster_test_util.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_components.h"
#include "support/test_support.h"
#include "ui/inspector/hierarchy.h"
#include "ui/inspector/inspector_components.h"

namespace {

using engine::GuiCommand;
using engine::SceneObject;

// Runs the hierarchy overlay inside a real App and Runtime, over a small scene in which Castle
// holds Gate and Gate holds Tower. A click is queued by button caption and takes effect in the GUI
// pass of the next step, so tests alternate Click or Step with reading the commands which that
// pass recorded. Names turns the labels into text with a colour mark, and InkRows measures the
// rendered picture instead. Time is fixed at 0.1 s a step, which makes the overlay's delayed
// refresh repeatable.
class HierarchyTest : public ::testing::Test {
  protected:
    // Setup lives here and not in a constructor because ASSERT_TRUE needs a function it can return
    // from; when it fails, the test body is skipped.
    void SetUp() override {
        auto font = base::ReadAllBytes(rastertest::kDejaVuSans);
        ASSERT_TRUE(font) << "the fonts of scripts/install-deps.sh are missing";
        // The font is written into the package folder before the App is constructed on that path.
        testsupport::WriteFile(dir_ / "pkg" / "resources" / "fonts" / "DejaVuSans.ttf",
                               base::AsText(*font));
        engine::AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.logToFile = false;
        app_ = std::make_unique<engine::App>(o);
        app_->Screen().SetResolution(1000, 600);
        engine::RuntimeOptions ro;
        ro.clock = engine::ClockMode::Fixed;
        ro.fixedDt = 0.1;
        runtime_ = std::make_unique<engine::Runtime>(ro);
        engine::UIComponents::Register();
        shell::InspectorComponents::Register();
        events_ = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        castle_ = SceneObject::Create("Castle");
        gate_ = SceneObject::Create("Gate");
        gate_->GetTransform().SetParent(&castle_->GetTransform(), false);
        tower_ = SceneObject::Create("Tower");
        tower_->GetTransform().SetParent(&gate_->GetTransform(), false);
        hierarchy_ = SceneObject::Create("Debug")->AddComponent<shell::Hierarchy>();
        // Runs one GUI pass, so the closed overlay's button is already recorded when a test
        // begins.
        Step();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) runtime_->Step();
    }
    void Click(const std::string& button) {
        runtime_->Gui().QueueClick(button);
        Step();
    }
    // The labels drawn this pass with the colour of their style.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Labels without a style are left out, and any text colour other than white counts as
        // grey.
        for (const GuiCommand& c : runtime_->Gui().Commands())
            if (c.kind == GuiCommand::Kind::Label && c.style)
                out.push_back(c.text +
                              (c.style->normalTextColor == engine::Color::White() ? "" : "(grey)"));
        return out;
    }
    // Rows of the picture with light ink right of the overlay's left edge, below the button.
    int InkRows(const engine::Texture2D& t) const {
        int rows = 0;
        // Rows count from the bottom of the picture, so stopping at 560 leaves out the top 40
        // rows, where the button is.
        for (int y = 0; y < 600 - 40; ++y) {
            bool any = false;
            for (int x = 260; x < 1000 && !any; ++x) {
                auto p = rastertest::At(t, x, y);
                // All three channels must be bright, so a strongly coloured background is not
                // taken for ink.
                any = p[0] > 160 && p[1] > 160 && p[2] > 160;
            }
            rows += any;
        }
        return rows;
    }

    // Members are destroyed in reverse order: the runtime goes before the app, and the folder both
    // were set up on goes last.
    testsupport::TempDir dir_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::Runtime> runtime_;
    engine::EventSystem* events_ = nullptr;
    SceneObject* castle_ = nullptr;
    SceneObject* gate_ = nullptr;
    SceneObject* tower_ = nullptr;
    shell::Hierarchy* hierarchy_ = nullptr;
};

TEST_F(HierarchyTest, OpeningSwitchesTheEventSystemOffAndClosingOn) {
    EXPECT_TRUE(runtime_->Gui().Drew("Show Hierarchy"));
    EXPECT_TRUE(Names().empty());
    Click("Show Hierarchy");
    EXPECT_TRUE(hierarchy_->m_Show);
    EXPECT_FALSE(events_->Enabled());
    // The pass that took the click still drew the button under its old caption, so the new one
    // appears a step later.
    Step();
    EXPECT_TRUE(runtime_->Gui().Drew("Hide Hierarchy"));
    // Roots in sibling order, collapsed.
    auto names = Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Castle"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Gate"), names.end());
    Click("Hide Hierarchy");
    EXPECT_FALSE(hierarchy_->m_Show);
    EXPECT_TRUE(events_->Enabled());
}

TEST_F(HierarchyTest, ExpandingShowsChildrenAndDeactivatingGreysTheDescendants) {
    Click("Show Hierarchy");
    // Expansion is set directly in the list instead of by clicks. Both parents are needed: with
    // Castle alone, Tower would stay hidden under a collapsed Gate.
    hierarchy_->m_Expends.emplace_back(castle_);
    hierarchy_->m_Expends.emplace_back(gate_);
    Step();
    auto names = Names();
    auto at = std::find(names.begin(), names.end(), "Castle");
    ASSERT_NE(at, names.end());
    ASSERT_LE(at + 3, names.end());
    // Children come straight after their parent, so the three names must be neighbours in this
    // order.
    EXPECT_EQ(std::vector<std::string>(at, at + 3),
              (std::vector<std::string>{"Castle", "Gate", "Tower"}));
    gate_->SetActive(false);
    Step();
    names = Names();
    // Assigning names anew invalidated the old iterator, so the search is repeated.
    at = std::find(names.begin(), names.end(), "Castle");
    ASSERT_LE(at + 3, names.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 3),
              (std::vector<std::string>{"Castle", "Gate(grey)", "Tower(grey)"}));
    // Tower is still on itself: its own button shows "√", Gate's "×".
    int ticks = 0, crosses = 0;
    for (const GuiCommand& c : runtime_->Gui().Commands()) {
        if (c.kind != GuiCommand::Kind::Button) continue;
        ticks += c.text == "√";
        crosses += c.text == "×";
    }
    EXPECT_EQ(crosses, 1);
    // Castle and Tower give two ticks; other listed roots may add more, so this is a lower bound,
    // while the single cross must be exact.
    EXPECT_GE(ticks, 2);
    // "×" switches it back on.
    Click("×");
    EXPECT_TRUE(gate_->ActiveSelf());
}

TEST_F(HierarchyTest, ADestroyedRootIsSkippedAndANewRootComesWithTheNextRefresh) {
    Click("Show Hierarchy");
    engine::Object::Destroy(castle_);
    // Gone at the end of this frame; the next pass, before any refresh, skips it.
    Step(2);
    auto names = Names();
    EXPECT_EQ(std::find(names.begin(), names.end(), "Castle"), names.end());
    SceneObject::Create("Harbour");
    Step(2);
    names = Names();
    // The overlay draws from a stored list of roots, so a new root is still missing after 0.2 s.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Harbour"), names.end());
    // Brings the time since Harbour's creation to 1 s, by which a refresh must have happened.
    Step(8);
    names = Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Harbour"), names.end());
}

TEST_F(HierarchyTest, TheOpenListIsVisibleInAScreenshot) {
    const auto closed = engine::ScreenCapture::Render(*runtime_);
    Click("Show Hierarchy");
    hierarchy_->m_Expends.emplace_back(castle_);
    // The click's own pass came before the expansion was set; this one draws the list with Castle
    // open.
    Step();
    const auto open = engine::ScreenCapture::Render(*runtime_);
    ASSERT_EQ(open->Width(), 1000);
    // Closed: only the button at the top. Open: a row of white names for each object listed.
    EXPECT_EQ(InkRows(*closed), 0);
    // Asks for at least 45 inked rows, as three names of 15 rows each would give, without fixing
    // the exact font height.
    EXPECT_GE(InkRows(*open), 3 * 15);
    // Saves the open picture for viewing when the variable names a folder; otherwise nothing is
    // written.
    if (const char* keep = std::getenv("BRAKMOR_PICTURES")) {
        std::filesystem::create_directories(keep);
        EXPECT_TRUE(
            base::WriteAll(std::filesystem::path(keep) / "hierarchy.png", open->EncodePng()));
    }
}

}  // namespace
