// The battle recalculation aid starts the interpreter with its three arguments exactly as
// separate arguments: no shell sees them, so spaces, quotes and shell syntax in the paths stay
// plain text.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/repeat_calc_battle.h"
#include "engine/app.h"
#include "engine/engine_test_util.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The ../../../ part stays in the program path as written. Only the last argument, the script
// root, has its slashes turned into backslashes.
TEST(RepeatCalcBattleTest, BuildsTheInterpreterCommandFromTheDataPaths) {
    auto argv = shell::RepeatCalcBattle::CommandLine("/opt/game/Data", "/home/p/files");
    EXPECT_EQ(argv, (std::vector<std::string>{
                        "/opt/game/Data/../../../Tools/LuajitInterpreter/luajit.exe",
                        "/opt/game/Data/Brakmor/Lua/Model/TestBattle/PrintDamage.lua",
                        "/home/p/files/battle_data.json",
                        "\\opt\\game\\Data\\Brakmor\\Lua",
                    }));
}

// A fake interpreter that writes each argument it got on its own line.
fs::path WriteRecorder(const fs::path& at, const fs::path& out) {
    // Quoting "$@" keeps an argument with spaces in one piece, and printf with %s leaves
    // backslashes as they are. The output path stands in single quotes, so it may contain spaces
    // but no single quote.
    testsupport::WriteFile(at, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   out.string() + "'\n");
    // The recorder is started directly as a program, so it needs the execute permission.
    fs::permissions(at, fs::perms::owner_all);
    return at;
}

TEST(RepeatCalcBattleTest, PassesEachArgumentUnchangedWithoutAShell) {
    TempDir dir;
    const fs::path out = dir / "args.txt";
    const fs::path recorder = WriteRecorder(dir / "bin" / "luajit", out);
    const fs::path marker = dir / "pwned";
    // The second argument after the program tries three ways of running touch. If a shell read it,
    // the marker file would appear and the recorded text would differ.
    const std::vector<std::string> argv = {
        recorder.string(),
        "/data dir/with space/PrintDamage.lua",
        "\"quoted\" $(touch " + marker.string() + ") `touch " + marker.string() + "`; touch " +
            marker.string(),
        "C:\\game\\Brakmor\\Lua",
    };
    pid_t pid = shell::RepeatCalcBattle::Spawn(argv);
    ASSERT_GT(pid, 0);
    int status = 0;
    // Spawn does not wait, so the test collects the child itself. Reading the output file before
    // this could find it missing or half written.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(testsupport::ReadFile(out), argv[1] + "\n" + argv[2] + "\n" + argv[3] + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST(RepeatCalcBattleTest, AMissingInterpreterIsLoggedAndNothingRuns) {
    TempDir dir;
    enginetest::LogCapture log;
    EXPECT_EQ(shell::RepeatCalcBattle::Spawn({(dir / "no-interpreter").string(), "a", "b", "c"}),
              -1);
    // Checked before the second Spawn, so the count covers the first failure alone.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("no-interpreter"), std::string::npos);
    // The program is named by its path, never looked up on PATH.
    EXPECT_EQ(shell::RepeatCalcBattle::Spawn({"sh", "-c", "exit 0"}), -1);
}

TEST(RepeatCalcBattleTest, TheButtonRunsTheInterpreterOfTheToolsFolderAndCollectsIt) {
    TempDir dir;
    // The data path is three folders below the one holding Tools/.
    const fs::path package = dir / "build" / "android" / "package with space";
    testsupport::WriteFile(package / "config" / "shell.json", "{}");
    const fs::path out = dir / "args.txt";
    // The recorder takes the interpreter's place under its exact name. The system goes by the #!
    // line and not by the ending .exe.
    WriteRecorder(dir / "Tools" / "LuajitInterpreter" / "luajit.exe", out);
    engine::AppOptions options;
    options.packagePath = package;
    options.home = dir / "home";
    options.logToFile = false;
    engine::App app(options);
    engine::Runtime runtime(enginetest::FixedClock());

    auto* button = engine::SceneObject::Create("Button")->AddComponent<shell::RepeatCalcBattle>();
    button->OnClick();
    // The click returns with the child still counted as running; the count drops once WaitAll has
    // collected it, and by then the output file is complete.
    ASSERT_EQ(button->RunningCount(), 1u);
    button->WaitAll();
    EXPECT_EQ(button->RunningCount(), 0u);
    std::string expected;
    auto argv = shell::RepeatCalcBattle::CommandLine(app.DataPath(), app.PersistentDataPath());
    // Starts at 1 because "$@" in the recorder leaves out the program's own path.
    for (std::size_t i = 1; i < argv.size(); ++i) expected += argv[i] + "\n";
    EXPECT_EQ(testsupport::ReadFile(out), expected);
}

}  // namespace
