// The tools for script authors in whole programs: --watch restarts the scripts when a file
// they read changes and keeps them running through a syntax error; --console runs statements
// from standard input (a pipe, or a terminal with a prompt), prints the scene tree and quits.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_package.h"
#include "e2e/update_world.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Replaces a file the way editors save: a new file renamed over the old one.
void Save(const fs::path& file, const std::string& text) {
    // Appending to a temporary copy of the path leaves `file` as it was: Main.lua gives
    // Main.lua.new in the same directory. The text is complete before the rename puts it in place,
    // so the watcher cannot read a half-written script under the real name.
    testsupport::WriteFile(fs::path(file) += ".new", text);
    fs::rename(fs::path(file) += ".new", file);
}

// Both log texts carry the version and the first one also the module's name, so a line on stderr
// tells which Main.lua and which Game/Part are running. MainLua(2) with part-b logs "WATCH v2
// part-b" once, then "WATCH tick v2 #1", "#2" and so on from the timer. The counter is local to
// the call, so a restart counts from 1 again.
std::string MainLua(int version) {
    return "local Part = require('Game/Part')\n"
           "MainBattleTest = function()\n"
           "  Debug.Log('WATCH v" +
           std::to_string(version) +
           " ' .. Part.name)\n"
           "  local n = 0\n"
           "  LuaHelper.GetTimerManager():SetInterval(function()\n"
           "    n = n + 1\n"
           "    Debug.Log('WATCH tick v" +
           std::to_string(version) +
           " #' .. n)\n"
           "  end, 0.1, 0)\n"
           "end\n";
}

// After a save the test waits for its visible effect before it saves again. Two saves in quick
// succession could be taken as one change, and the restart count at the end would no longer be
// fixed.
TEST(ScriptWatchE2eTest, AChangedScriptRestartsTheScriptsAndASyntaxErrorKeepsTheOldOnesRunning) {
    e2e::ScriptPackage package("brakmor-watch");
    const fs::path scripts = package.Root() / "assets" / "data" / "lua64";
    package.Script("Main.lua", MainLua(1));
    package.Script("Game/Part.lua", "return { name = 'part-a' }\n");
    testsupport::MarkTestDevice(package.Home());
    // At 100 frames a second the frame limit is about 1000 s away, so the run ends by the signal
    // below and not by running out of frames.
    updtest::Child brakmor(
        {e2e::kBrakmor, "--package", package.Root().string(), "--home", package.Home().string(),
         "--battle-test", "--watch", "--fps", "100", "--frames", "100000"},
        package.Dir() / "out.txt", package.Dir() / "err.txt");
    // The wait also ends when the child has died, so a crash shows at once instead of after the
    // time-out; the second search then decides whether the text really came. The whole of stderr
    // is searched from its start, so a text waited for must be one that no earlier step could have
    // logged.
    auto seen = [&](const std::string& text) {
        return updtest::WaitUntil([&] {
                   return brakmor.ErrSoFar().find(text) != std::string::npos || !brakmor.Running();
               }) &&
               brakmor.ErrSoFar().find(text) != std::string::npos;
    };
    ASSERT_TRUE(seen("WATCH v1 part-a")) << brakmor.ErrSoFar();

    // A required module changed: a fresh VM runs the entry again and reads the new module.
    Save(scripts / "Game" / "Part.lua", "return { name = 'part-b' }\n");
    // Main.lua is untouched and still says v1; part-b can come only from loading the module again,
    // not from a copy kept by the earlier VM.
    ASSERT_TRUE(seen("WATCH v1 part-b")) << brakmor.ErrSoFar();

    // A syntax error is shown with file and line; the scripts that run go on ticking.
    Save(scripts / "Main.lua", "MainBattleTest = function(\n");
    ASSERT_TRUE(seen("does not compile: Main.lua:")) << brakmor.ErrSoFar();
    // The count is taken after the error was seen. With 12 ticks by then, the wait runs until
    // there are 15, and those three must come from the old scripts. A child that dies meanwhile
    // ends this wait too, but then the next seen() fails.
    const std::size_t ticks = updtest::Count(brakmor.ErrSoFar(), "WATCH tick v1 #");
    ASSERT_TRUE(updtest::WaitUntil([&] {
        return updtest::Count(brakmor.ErrSoFar(), "WATCH tick v1 #") >= ticks + 3 ||
               !brakmor.Running();
    })) << brakmor.ErrSoFar();

    // Fixed, it runs.
    Save(scripts / "Main.lua", MainLua(2));
    ASSERT_TRUE(seen("WATCH v2 part-b")) << brakmor.ErrSoFar();
    // Once the new timer has fired, an old one with the same interval would have had its chance to
    // log as well, which gives the last check of this test its meaning.
    ASSERT_TRUE(seen("WATCH tick v2 #1")) << brakmor.ErrSoFar();

    // SIGTERM has to lead to an ordinary exit with code 0, not to death by the signal.
    brakmor.Signal(SIGTERM);
    const auto r = brakmor.Wait(std::chrono::seconds(30));
    EXPECT_TRUE(r.Exited(0)) << r.err;
    // Three saves make two restarts, for part-b and for v2. The broken Main.lua is counted by the
    // "does not compile" line instead.
    EXPECT_EQ(updtest::Count(r.err, "Scripts changed ("), 2u) << r.err;
    EXPECT_EQ(updtest::Count(r.err, "does not compile"), 1u) << r.err;
    // The old VM's timers died with it.
    const std::size_t v2At = r.err.find("WATCH v2 part-b");
    // Ticks of v1 before this point are expected, so the search starts at v2's first line. The
    // seen() above makes sure that line exists; from npos the search would find nothing and the
    // check would hold for no reason.
    EXPECT_EQ(r.err.find("WATCH tick v1 #", v2At), std::string::npos) << r.err;
}

TEST(ScriptWatchE2eTest, TheBattleTestFolderIsWatchedUnderItsLowerCasedNames) {
    e2e::ScriptPackage package("brakmor-watch-cfg");
    const fs::path cfg = package.BattleTestFolder();
    // The package's copies are shadowed by the battle-test folder's.
    package.Script("Main.lua", "MainBattleTest = function() Debug.Log('WATCH package') end\n");
    package.Script("Game/Part.lua", "return { name = 'part-package' }\n");
    // The CFG prefix tells this folder's entry script from the package's, which logs "WATCH
    // package".
    auto main = [](int version) {
        return "local Part = require('Game/Part')\n"
               "MainBattleTest = function() Debug.Log('CFG v" +
               std::to_string(version) + " ' .. Part.name) end\n";
    };
    // On disk the names are in lower case, while the script still asks for 'Game/Part'. Where the
    // file system tells case apart, the files are found only if the lookup lower-cases the name.
    testsupport::WriteFile(cfg / "main.lua", main(1));
    testsupport::WriteFile(cfg / "game" / "part.lua", "return { name = 'part-a' }\n");
    testsupport::MarkTestDevice(package.Home());
    updtest::Child brakmor(
        {e2e::kBrakmor, "--package", package.Root().string(), "--home", package.Home().string(),
         "--battle-test", "--watch", "--fps", "100", "--frames", "100000"},
        package.Dir() / "out.txt", package.Dir() / "err.txt");
    auto seen = [&](const std::string& text) {
        return updtest::WaitUntil([&] {
                   return brakmor.ErrSoFar().find(text) != std::string::npos || !brakmor.Running();
               }) &&
               brakmor.ErrSoFar().find(text) != std::string::npos;
    };
    ASSERT_TRUE(seen("CFG v1 part-a")) << brakmor.ErrSoFar();
    Save(cfg / "game" / "part.lua", "return { name = 'part-b' }\n");
    ASSERT_TRUE(seen("CFG v1 part-b")) << brakmor.ErrSoFar();
    Save(cfg / "main.lua", main(2));
    ASSERT_TRUE(seen("CFG v2 part-b")) << brakmor.ErrSoFar();

    brakmor.Signal(SIGTERM);
    const auto r = brakmor.Wait(std::chrono::seconds(30));
    EXPECT_TRUE(r.Exited(0)) << r.err;
    // Two saves, two restarts. The first is reported under the name the script requires,
    // Game/Part, although the file that changed is game/part.lua.
    EXPECT_EQ(updtest::Count(r.err, "Scripts changed ("), 2u) << r.err;
    EXPECT_NE(r.err.find("Scripts changed (Game/Part)"), std::string::npos) << r.err;
    // Neither text may occur anywhere in the run, so the package's copies were not used at the
    // start or after a restart.
    EXPECT_EQ(r.err.find("WATCH package"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("part-package"), std::string::npos) << r.err;
}

// Shop is a global so that console statements can reach it. Its 40 is the start value for the
// results in both console tests, and the log line tells the terminal test that the scripts are up.
constexpr const char* kConsoleMain =
    "Shop = { gold = 40 }\n"
    "MainBattleTest = function() Debug.Log('CONSOLE scripts started') end\n";

TEST(ScriptConsoleE2eTest, StatementsFromAPipeRunInTheScriptsVmAndQuitEndsTheRunCleanly) {
    e2e::ScriptPackage package("brakmor-console");
    package.Script("Main.lua", kConsoleMain);
    testsupport::ProcessOptions options;
    // The first line gives 42 and stores nothing. The loop spans three lines, runs as one
    // statement and adds 1 and 2, so gold is 43 at the next line. The commands after error() show
    // that a failing statement does not end the console.
    options.stdinData =
        "Shop.gold + 2\n"
        "for i = 1, 2 do\n"
        "  Shop.gold = Shop.gold + i\n"
        "end\n"
        "Shop.gold, type(Shop)\n"
        "error('out of stock')\n"
        ":tree\n"
        ":quit\n";
    const auto r = testsupport::RunProcess(
        {e2e::kBrakmor, "--package", package.Root().string(), "--home", package.Home().string(),
         "--battle-test", "--console", "--fixed-dt", "0.02", "--frames", "100000"},
        options);
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_EQ(r.out.find("> "), std::string::npos) << "no prompt without a terminal";
    const std::size_t tree = r.out.find("scene \"DontDestroyOnLoad\"");
    ASSERT_NE(tree, std::string::npos) << r.out;
    // The output up to the first scene heading is compared as a whole, so it also shows that the
    // loop printed nothing. Several values of one statement share a line, parted by tabs.
    EXPECT_EQ(r.out.substr(0, r.out.find("scene \"")),
              "42\n"
              "43\ttable\n"
              "error: console:1: out of stock\n"
              "stack traceback:\n"
              "\tconsole:1: in main chunk\n")
        << r.out;
    // The indentation is part of the text: two spaces for GameManager and four for
    // RootUIContainer. The component list is left open after CrashLogger, so what follows it does
    // not matter.
    EXPECT_NE(r.out.find("  GameManager [MainBattleTest, CrashLogger, ", tree), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    RootUIContainer [RectTransform]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("quitting\n"), std::string::npos) << r.out;
    // The console's error is not a log line, so nothing reports it.
    EXPECT_EQ(r.err.find("out of stock"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("brakmor quit after"), std::string::npos) << r.err;
}

TEST(ScriptConsoleE2eTest, OnATerminalItPromptsAndWaitsForTheEndOfAStatement) {
    e2e::ScriptPackage package("brakmor-console");
    package.Script("Main.lua", kConsoleMain);
    testsupport::MarkTestDevice(package.Home());
    updtest::Child brakmor(
        {e2e::kBrakmor, "--package", package.Root().string(), "--home", package.Home().string(),
         "--battle-test", "--console", "--fps", "60", "--frames", "100000"},
        package.Dir() / "out.txt", package.Dir() / "err.txt",
        /*terminalStdin=*/true);
    // Typing starts once the scripts have run, as Shop does not exist before that.
    ASSERT_TRUE(updtest::WaitUntil([&] {
        return brakmor.ErrSoFar().find("CONSOLE scripts started") != std::string::npos ||
               !brakmor.Running();
    })) << brakmor.ErrSoFar();
    // The open brace leaves the statement unfinished, so the console has to read the next line
    // before it runs anything.
    brakmor.Type("local t = {\n");
    brakmor.Type("  7 }\n");
    brakmor.Type("Shop.gold * 2\n");
    ASSERT_TRUE(updtest::WaitUntil([&] {
        return brakmor.OutSoFar().find("80\n") != std::string::npos || !brakmor.Running();
    })) << brakmor.OutSoFar();
    brakmor.Type(":quit\n");
    const auto r = brakmor.Wait(std::chrono::seconds(30));
    EXPECT_TRUE(r.Exited(0)) << r.err;
    // rfind with position 0 tries no later place, so this holds only if the output begins with the
    // greeting and the first prompt.
    EXPECT_EQ(r.out.rfind("Lua console (:help for the commands)\n> ", 0), 0u) << r.out;
    // In order: the prompt for the open brace, ">> " for its second line, a prompt for Shop.gold *
    // 2 with its result 80 (40 * 2), and the prompt at which :quit was typed.
    EXPECT_NE(r.out.find("> >> > 80\n> quitting"), std::string::npos) << r.out;
}

}  // namespace
