/*
 * Runs a small GUI script on a 320 by 200 screen and checks the pictures that come out, both
 * rendered directly and written to disk. The fixture installs a font, starts an app and a runtime,
 * and attaches the overlay script. A test sets a file name on the script, steps the runtime so the
 * GUI pass hands that name to the capture code, then looks at the file or the logged error. GUI y
 * counts down from the top while pixel rows count up from the bottom, so GUI y 150 to 160 becomes
 * rows 40 to 50.
 */
#include "engine/raster/screen_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/files.h"
#include "engine/app.h"
#include "engine/behaviour.h"
#include "engine/gui.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/text/font.h"
#include "engine/texture2d.h"
#include "engine_test_util.h"
#include "raster_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace engine;
using enginetest::LogCapture;
using rastertest::At;
using testsupport::TempDir;

// Draws a size-40 green label, a default label, a filled rectangle and a button.
class Overlay : public Behaviour {
  public:
    // The GUI colour stays set between calls, so it goes back to white before the button is drawn.
    // The capture request comes last and clears `shot`, so one file name gives one request however
    // many frames follow.
    void OnGUI() override {
        GuiStyle big;
        big.fontSize = 40;
        big.normalTextColor = Color::Green();
        Gui::Label(Rect(10, 10, 300, 50), "Big 40", big);
        Gui::Label(Rect(10, 70, 300, 20), "small default");
        Gui::SetColor(Color(0, 0, 1, 1));
        Gui::DrawRect(Rect(200, 150, 20, 10));
        Gui::SetColor(Color::White());
        Gui::Button(Rect(10, 100, 120, 30), "Press");
        if (shot) {
            ScreenCapture::CaptureScreenshot(*shot);
            shot.reset();
        }
    }
    std::optional<std::string> shot;
};

// Rows (screen y) that hold a pixel matching `want` inside the GUI rectangle's columns.
int InkRows(const Texture2D& t, int x0, int x1, bool (*want)(const rastertest::Rgba&)) {
    // The whole picture height is scanned and x1 is exclusive. The inner loop stops at the first
    // match, so a row counts once however much ink it holds.
    int rows = 0;
    for (int y = 0; y < t.Height(); ++y) {
        bool any = false;
        for (int x = x0; x < x1 && !any; ++x) any = want(At(t, x, y));
        rows += any;
    }
    return rows;
}

class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here makes the test framework skip the test body, so no test runs
        // against a half-built fixture.
        auto font = base::ReadAllBytes(rastertest::kDejaVuSans);
        ASSERT_TRUE(font) << "the fonts of scripts/install-deps.sh are missing";
        testsupport::WriteFile(dir_ / "pkg" / "resources" / "fonts" / "DejaVuSans.ttf",
                               base::AsText(*font));
        // A decoy in the font folder: the face count of 1 checked below holds only if this file is
        // passed over.
        testsupport::WriteFile(dir_ / "pkg" / "resources" / "fonts" / "README.txt", "not a font");
        AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.logToFile = false;
        app_ = std::make_unique<App>(o);
        // The pixel positions in the tests are worked out for this size, so changing it means
        // recomputing them.
        app_->Screen().SetResolution(320, 200);
        runtime_ = std::make_unique<Runtime>();
        auto* go = SceneObject::Create("overlay");
        overlay_ = go->AddComponent<Overlay>();
    }

    // Members are destroyed in reverse order: the runtime goes before the app, and the temporary
    // folder that both may use goes last. The overlay pointer is borrowed and is not deleted here.
    TempDir dir_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Runtime> runtime_;
    Overlay* overlay_ = nullptr;
};

TEST_F(ScreenCaptureTest, TheGuiPassIsDrawnWithItsStylesFontSizes) {
    runtime_->Step();
    ASSERT_NE(app_->BuiltInFont(), nullptr);
    EXPECT_EQ(app_->BuiltInFont()->FaceCount(), 1u);  // README.txt is not a font file
    const auto picture = ScreenCapture::Render(*runtime_);
    ASSERT_EQ(picture->Width(), 320);
    ASSERT_EQ(picture->Height(), 200);
    // The size-40 label is green and about four times as tall as the default one.
    const int big = InkRows(*picture, 10, 310, [](const rastertest::Rgba& p) {
        return p[1] > 128 && p[0] < 60 && p[2] < 60;
    });
    // Near-white rows of the button would count here too, since it shares these columns.
    const int small = InkRows(*picture, 10, 200, [](const rastertest::Rgba& p) {
        return p[0] > 128 && p[1] > 128 && p[2] > 128;
    });
    EXPECT_GE(big, 26);
    EXPECT_LE(big, 45);
    EXPECT_GE(small, 8);
    // The ratio adapts to the small text: 8 small rows allow 40 big ones, while 10 allow 48 and
    // the fixed limit of 45 decides.
    EXPECT_LE(big, 4 * small + 8);
    // GUI y runs down: the rectangle at y 150..160 is 40..50 pixels above the bottom.
    EXPECT_EQ(At(*picture, 205, 45), (rastertest::Rgba{0, 0, 255, 255}));
    // Row 55 is GUI row 144, just above the rectangle's top edge at 150, so the opaque black
    // background must show.
    EXPECT_EQ(At(*picture, 205, 55), (rastertest::Rgba{0, 0, 0, 255}));
    // The button's face is drawn behind its caption.
    EXPECT_NE(At(*picture, 15, 200 - 125), (rastertest::Rgba{0, 0, 0, 255}));
    if (const char* keep = std::getenv("BRAKMOR_PICTURES")) {
        fs::create_directories(keep);
        EXPECT_TRUE(base::WriteAll(fs::path(keep) / "gui-overlay.png", picture->EncodePng()));
    }
}

TEST_F(ScreenCaptureTest, ScriptCaptureLandsBelowThePersistentDataAtTheEndOfTheFrame) {
    overlay_->shot = "shots/first.png";
    // The test never creates the "shots" folder, so the capture has to make it. One step is enough
    // for both the request and the file.
    runtime_->Step();
    const fs::path written = fs::path(app_->PersistentDataPath()) / "shots" / "first.png";
    ASSERT_TRUE(fs::exists(written));
    auto png = base::ReadAllBytes(written);
    ASSERT_TRUE(png);
    auto decoded = Texture2D::DecodePng("shot", *png, written.string());
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ((*decoded)->Width(), 320);
    // The frame's own GUI pass is in the picture.
    EXPECT_EQ(rastertest::At(**decoded, 205, 45), (rastertest::Rgba{0, 0, 255, 255}));
}

struct RefusedName {
    std::string name;
    std::string filename;
};

class ScreenCaptureRefusedTest : public ScreenCaptureTest,
                                 public ::testing::WithParamInterface<RefusedName> {};

TEST_P(ScreenCaptureRefusedTest, IsALogLineAndTheFrameGoesOn) {
    LogCapture log;
    overlay_->shot = GetParam().filename;
    runtime_->Step();
    // The second step shows that a refused name does not stop the loop. The script has cleared its
    // request by then, so the error count stays at one.
    runtime_->Step();
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CaptureScreenshot(\"" + GetParam().filename + "\")"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(fs::is_empty(app_->PersistentDataPath()));
}

INSTANTIATE_TEST_SUITE_P(Names, ScreenCaptureRefusedTest,
                         ::testing::Values(RefusedName{"Absolute", "/tmp/brakmor-shot.png"},
                                           RefusedName{"ClimbsOut", "../outside.png"},
                                           RefusedName{"Empty", ""}),
                         [](const ::testing::TestParamInfo<RefusedName>& i) {
                             return i.param.name;
                         });

TEST_F(ScreenCaptureTest, ADirectoryOrAMissingFolderIsAClearFault) {
    // CheckTarget returns the reason a path cannot be written, or an empty string when it can. A
    // parent that is a plain file is reported as not existing.
    EXPECT_EQ(ScreenCapture::CheckTarget(dir_.Path()), dir_.Path().string() + " is a directory");
    testsupport::WriteFile(dir_ / "plain.txt", "x");
    EXPECT_NE(ScreenCapture::CheckTarget(dir_ / "plain.txt" / "shot.png").find("does not exist"),
              std::string::npos);
    EXPECT_EQ(ScreenCapture::CheckTarget(dir_ / "shot.png"), "");

    LogCapture log;
    EXPECT_FALSE(ScreenCapture::Write(*runtime_, dir_.Path()));
    ASSERT_EQ(log.Messages(LogType::Error).size(), 1u);
    EXPECT_EQ(log.Messages(LogType::Error)[0], "Screenshot not written to " + dir_.Path().string() +
                                                   ": " + dir_.Path().string() + " is a directory");
    // A script asking for a directory: the same line, and the next frame runs.
    fs::create_directories(fs::path(app_->PersistentDataPath()) / "taken.png");
    overlay_->shot = "taken.png";
    runtime_->Step();
    runtime_->Step();
    // One error comes from the direct Write and one from the script's request; the second frame
    // adds none.
    EXPECT_EQ(log.Messages(LogType::Error).size(), 2u);
    EXPECT_TRUE(ScreenCapture::Write(*runtime_, dir_ / "shot.png"));
}

TEST_F(ScreenCaptureTest, ABuiltInFontFileThatIsNotAFontIsLeftOutWithOneLine) {
    // Plain assignment would construct the new App while the old one still lived, so the old one
    // is released first.
    app_.reset();
    testsupport::WriteFile(dir_ / "pkg" / "resources" / "fonts" / "Broken.ttf", "not a font");
    AppOptions o;
    o.packagePath = dir_ / "pkg";
    o.home = dir_ / "home";
    o.logToFile = false;
    app_ = std::make_unique<App>(o);
    // The capture starts after the App is built and still sees the error, so the bad file is
    // reported later than construction.
    LogCapture log;
    Font* font = app_->BuiltInFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FaceCount(), 1u);
    // The good font must still supply glyphs although its neighbour failed to load.
    EXPECT_NE(font->Glyph(U'A', 16), nullptr);
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Broken.ttf"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not a font"), std::string::npos) << errors[0];
    // The frame goes on and its picture is drawn.
    runtime_->Step();
    EXPECT_NE(ScreenCapture::Render(*runtime_), nullptr);
}

}  // namespace
