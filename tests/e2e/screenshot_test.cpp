// brakmor --screenshot: the picture of a chosen frame, written where the command line says.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "e2e/e2e_package.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using testsupport::ProcessOptions;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each test gets its own temporary directory with a device profile, a home and a working
// directory, so pictures from one test cannot satisfy another.
class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A small screen keeps the pictures quick; the dialogs give up at once, no server runs.
        WriteFile(dir_ / "phone.json",
                  R"({"screen": {"width": 96, "height": 64, "dpi": 160},
                      "dialogs": {"default": "confirm", "terminal": false}})");
        fs::create_directories(dir_ / "work");
        // A test device, whose log says where the picture went.
        testsupport::MarkTestDevice(dir_ / "home");
    }

    // Puts the shared options first and the test's own after them. The program starts in "work",
    // so a relative picture path given by a test must end up below that folder.
    testsupport::ProcessResult Run(std::vector<std::string> args) {
        std::vector<std::string> argv{e2e::kBrakmor,
                                      "--home",
                                      (dir_ / "home").string(),
                                      "--device",
                                      (dir_ / "phone.json").string(),
                                      "--fixed-dt",
                                      "0.02"};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions o;
        o.workingDir = dir_ / "work";
        return RunProcess(argv, o);
    }

    TempDir dir_;
};

TEST_F(ScreenshotTest, ARelativePathIsFromTheCurrentDirectoryAndHasTheProfilesSize) {
    auto r = Run({"--frames", "4", "--screenshot", "shots/last.png"});
    // The folder must exist: nothing is written and start-up says why.
    ASSERT_TRUE(r.Exited(2)) << r.err;
    // The first run is the failing half of the test; the same command is repeated once the folder
    // exists, so the folder is the only difference between the two.
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;

    fs::create_directories(dir_ / "work" / "shots");
    r = Run({"--frames", "4", "--screenshot", "shots/last.png"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    const fs::path shot = dir_ / "work" / "shots" / "last.png";
    auto png = base::ReadAllBytes(shot);
    ASSERT_TRUE(png) << r.err;
    // Decoding shows that the file is a real PNG and not just present. The size must be the 96 by
    // 64 of phone.json.
    auto picture = engine::Texture2D::DecodePng("shot", *png, shot.string());
    ASSERT_TRUE(picture) << picture.Error();
    EXPECT_EQ((*picture)->Width(), 96);
    EXPECT_EQ((*picture)->Height(), 64);
    // canonical needs an existing file, which the read above has established. It resolves links,
    // so the expected text is the real absolute path even if the temporary directory is reached
    // through a link.
    EXPECT_NE(r.err.find("Screenshot written to " + fs::canonical(shot).string()),
              std::string::npos)
        << r.err;
}

TEST_F(ScreenshotTest, AChosenFrameIsWrittenAtThatFrame) {
    // Frame 2 of 6 leaves frames to run after the picture, which is what makes the order of the
    // two messages below meaningful. A missing "Screenshot written" also fails that comparison,
    // since find then gives the largest possible position.
    auto r = Run({"--frames", "6", "--screenshot", "frame.png", "--screenshot-frame", "2"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "work" / "frame.png"));
    // Written once, during the run: the "quit after" line comes after it.
    EXPECT_LT(r.err.find("Screenshot written"), r.err.find("quit after 6 frames")) << r.err;
}

TEST_F(ScreenshotTest, HelpNamesBothOptions) {
    auto r = testsupport::RunProcess({e2e::kBrakmor, "--help"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_NE(r.out.find("--screenshot TEXT:PATH"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--screenshot-frame"), std::string::npos) << r.out;
}

// One refused or unfulfilled command line. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadShot {
    std::string name;
    std::vector<std::string> args;
    // In these cases 2 means the command line was refused, and 1 that the run took place but ended
    // before the chosen frame.
    int status;
    std::string says;
};

// The fixture is already a Test, so only the parameter interface is added; SetUp and Run are
// inherited unchanged.
class ScreenshotBadTest : public ScreenshotTest, public ::testing::WithParamInterface<BadShot> {};

TEST_P(ScreenshotBadTest, IsAClearErrorAndAnExitStatus) {
    // A directory with a picture's name, used by the ADirectory case and harmless to the others.
    fs::create_directories(dir_ / "work" / "taken.png");
    auto r = Run(GetParam().args);
    EXPECT_TRUE(r.Exited(GetParam().status)) << r.exitCode << "\n" << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

// AFrameAfterTheRun asks for frame 9 of a 3-frame run, which shows only when the run ends, hence
// its different status. FrameZero expects just the option's name in the message, not its wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotBadTest,
    ::testing::Values(
        BadShot{"ADirectory", {"--frames", "2", "--screenshot", "taken.png"}, 2, "is a directory"},
        BadShot{"AFrameAfterTheRun",
                {"--frames", "3", "--screenshot", "late.png", "--screenshot-frame", "9"},
                1,
                "No screenshot written: the run ended after 3 frames, before frame 9"},
        BadShot{"FrameWithoutAPath",
                {"--frames", "3", "--screenshot-frame", "2"},
                2,
                "--screenshot-frame needs --screenshot"},
        BadShot{"FrameZero",
                {"--frames", "3", "--screenshot", "a.png", "--screenshot-frame", "0"},
                2,
                "--screenshot-frame"}),
    [](const ::testing::TestParamInfo<BadShot>& i) { return i.param.name; });

}  // namespace
