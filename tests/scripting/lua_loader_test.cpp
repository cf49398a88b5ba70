// Script lookup: the downloaded copy first (lower-cased), then the search paths through the
// resolver, then the built-in bridge support scripts; text-only loading of downloaded scripts.

#include "scripting/lua_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "bridge/lua_error.h"
#include "scripting/scripting_fixture.h"

namespace {

using shell::LuaLoader;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Tests a loader on its own, without starting a VM. The world supplies the package and downloaded
// folders, and the order of the two search paths matters: Lua64 is tried before Lua64/bridge.
class LuaLoaderTest : public ::testing::Test {
  protected:
    LuaLoaderTest() {
        loader.AddSearchPath("Lua64");
        loader.AddSearchPath("Lua64/bridge");
    }
    // Turns "not found" into a visible text, so it differs from an empty script. Exceptions from
    // ReadFile() pass through.
    std::string Read(std::string_view name) { return loader.ReadFile(name).value_or("<none>"); }

    scriptingtest::World world;
    LuaLoader loader;
};

// Backslashes and closing slashes are evened out before paths are compared, so four calls leave
// two patterns. The `?` marks where the script name goes.
TEST_F(LuaLoaderTest, SearchPathsAreNormalizedAndNotRepeated) {
    LuaLoader l;
    l.AddSearchPath("Lua64");
    l.AddSearchPath("Lua64/");
    l.AddSearchPath("Lua64\\bridge\\");
    l.AddSearchPath("Lua64/bridge");
    EXPECT_THAT(l.SearchPaths(), ElementsAre("Lua64/?.lua", "Lua64/bridge/?.lua"));
}

// The same loader first returns the packaged text and then the downloaded one, so lookups are not
// cached. The name works with or without ".lua".
TEST_F(LuaLoaderTest, TheDownloadedCopyComesFirstUnderItsLowerCasedName) {
    world.PackageFile("lua64/Logic/Foo.lua", "return 'package'");
    EXPECT_EQ(Read("Logic/Foo"), "return 'package'");
    world.DataFile("lua64/logic/foo.lua", "return 'downloaded'");
    EXPECT_EQ(Read("Logic/Foo"), "return 'downloaded'");
    EXPECT_EQ(Read("Logic/Foo.lua"), "return 'downloaded'");
    EXPECT_EQ(loader.DownloadedCopyPath("Logic/Foo"),
              world.app().PersistentDataPath() + "/data/lua64/logic/foo.lua");
}

// The lookup asks for logic/bar.lua in lower case, so a file stored as Logic/Bar.lua does not
// count and the package answers.
TEST_F(LuaLoaderTest, ADownloadedCopyKeptInMixedCaseIsNotTheDownloadedCopy) {
    world.DataFile("lua64/Logic/Bar.lua", "return 'mixed'");
    world.PackageFile("lua64/Logic/Bar.lua", "return 'package'");
    EXPECT_EQ(Read("Logic/Bar"), "return 'package'");
}

// The helper is found through the second pattern until a file for the first one appears, which
// then takes over.
TEST_F(LuaLoaderTest, SearchPatternsAreTriedInOrder) {
    world.PackageFile("lua64/bridge/helper.lua", "return 'bridge'");
    EXPECT_EQ(Read("helper"), "return 'bridge'");
    world.PackageFile("lua64/helper.lua", "return 'root'");
    EXPECT_EQ(Read("helper"), "return 'root'");
    EXPECT_EQ(Read("missing"), "<none>");
}

TEST_F(LuaLoaderTest, SearchHitsInTheDownloadedDataWinOverThePackage) {
    // "Lua64/Util" standardized is "lua64/util.lua", which the downloaded data also has.
    world.PackageFile("lua64/Util.lua", "return 'package'");
    world.DataFile("lua64/util.lua", "return 'downloaded'");
    EXPECT_EQ(Read("Util"), "return 'downloaded'");
}

// The built-in scripts are the last resort: a packaged file of the same name replaces them.
TEST_F(LuaLoaderTest, TheBridgeSupportScriptsAreBuiltIn) {
    std::string routines = Read("routines");
    EXPECT_THAT(routines, HasSubstr("function coroutine.start"));
    world.PackageFile("lua64/bridge/routines.lua", "return 'packaged routines'");
    EXPECT_EQ(Read("routines"), "return 'packaged routines'");
}

// While the flag is set, "Fight" is looked up as fight.lua directly in CfgData, with no lua64
// folder, and the downloaded copy is passed over.
TEST_F(LuaLoaderTest, TheBattleTestFolderReplacesTheDownloadedData) {
    world.DataFile("lua64/fight.lua", "return 'downloaded'");
    shell::MainBattleTest::isBattleTest = true;
    testsupport::WriteFile(world.TempPath() / "install" / "CfgData" / "fight.lua",
                           "return 'battle'");
    EXPECT_EQ(Read("Fight"), "return 'battle'");
    // The flag is static and would outlast this test, so it has to be put back. The read below
    // also shows that the switch takes effect at once.
    shell::MainBattleTest::isBattleTest = false;
    EXPECT_EQ(Read("Fight"), "return 'downloaded'");
}

// The absolute path keeps its capitals, unlike the downloaded lookup, and ".lua" is added when it
// is missing.
TEST_F(LuaLoaderTest, AbsoluteNamesAreReadAsTheyAre) {
    const auto file = world.TempPath() / "Abs" / "Script.lua";
    testsupport::WriteFile(file, "return 'abs'");
    EXPECT_EQ(Read(file.string()), "return 'abs'");
    EXPECT_EQ(Read((world.TempPath() / "Abs" / "Script").string()), "return 'abs'");
}

// Covers both chunk signatures and one hidden behind a UTF-8 byte order mark. The error must
// contain the path, so that the offending file can be found.
TEST_F(LuaLoaderTest, BytecodeIsRefusedFromTheDownloadedDataNamingTheFile) {
    const char* chunks[] = {"\x1bLJ\x02\x00junk", "\x1bLua\x51\x00junk", "\xEF\xBB\xBF\x1bLJ\x02"};
    for (const char* chunk : chunks) {
        // strlen stops at the first zero byte and the + 1 keeps that zero, so the first chunk is
        // stored as 5 bytes, without "junk".
        world.DataFile("lua64/evil.lua", std::string_view(chunk, std::strlen(chunk) + 1));
        try {
            loader.ReadFile("Evil");
            // Reached only when ReadFile() returns normally; without it, a missing exception would
            // go unnoticed.
            ADD_FAILURE() << "bytecode was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(loader.DownloadedCopyPath("Evil")));
        }
    }
}

TEST_F(LuaLoaderTest, BytecodeIsRefusedFromSearchHitsInTheDownloadedData) {
    world.DataFile("lua64/lib.lua", std::string_view("\x1bLJ\x02", 4));
    // Not the downloaded copy itself (that would be data/lua64/lua64/lib.lua), but the search
    // pattern "Lua64/?.lua" resolves to the downloaded data.
    EXPECT_THROW(loader.ReadFile("lib"), std::runtime_error);
}

// The escape byte alone is enough, whatever follows it. A byte order mark is skipped before the
// check, so it neither hides bytecode nor makes plain text look like it.
TEST(LuaLoaderBytecode, RecognisesChunksTheVmWouldTakeAsBytecode) {
    EXPECT_TRUE(LuaLoader::IsBytecode("\x1bLJ"));
    EXPECT_TRUE(LuaLoader::IsBytecode("\x1bLua"));
    EXPECT_TRUE(LuaLoader::IsBytecode("\x1b"));
    EXPECT_TRUE(LuaLoader::IsBytecode("\xEF\xBB\xBF\x1bLJ"));
    EXPECT_FALSE(LuaLoader::IsBytecode("return 1"));
    EXPECT_FALSE(LuaLoader::IsBytecode("\xEF\xBB\xBFreturn 1"));
    EXPECT_FALSE(LuaLoader::IsBytecode(""));
}

// Leaves starting the VM to each test, so files can be put in place before or after it.
class LuaLoaderVmTest : public ::testing::Test {
  protected:
    scriptingtest::World world;
};

// The same bytes are served from two places, so only their origin decides. Once the downloaded
// copy exists it wins the lookup, and its refusal is final: the loader does not fall back to the
// good packaged file.
TEST_F(LuaLoaderVmTest, PackagedBytecodeRunsButTheSameChunkDownloadedIsRefused) {
    auto& lua = world.StartLua();
    // The running VM dumps the chunk itself, so the bytecode matches the format it can load.
    std::string dumped = lua.DoString<std::string>("return string.dump(function() return 42 end)");
    ASSERT_TRUE(LuaLoader::IsBytecode(dumped));
    world.PackageFile("lua64/compiled.lua", dumped);
    EXPECT_EQ(world.manager().DoFile<int>("compiled.lua"), 42);

    world.DataFile("lua64/compiled.lua", dumped);
    try {
        world.manager().DoFile<int>("compiled.lua");
        ADD_FAILURE() << "downloaded bytecode ran";
    } catch (const bridge::LuaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("data/lua64/compiled.lua"));
    }
    EXPECT_THAT(lua.DoString<std::string>("local ok, err = pcall(require, 'compiled') return err"),
                HasSubstr("refusing precompiled script"));
}

// Every way the VM compiles a chunk, from a script; one line per way: "way:LOADED" or the error.
constexpr const char* kTryEveryLoader = R"LUA(
local bc = string.dump(function() return 42 end)
local out = {}
local function note(way, fn, err) out[#out + 1] = way .. ":" .. (fn and "LOADED" or tostring(err)) end
note("loadstring", loadstring(bc))
note("load", load(bc))
note("load-bt", load(bc, "chunk", "bt"))
local given = false
note("load-reader", load(function() if given then return nil end given = true return bc end))
note("loadfile", loadfile("compiled.lua"))
note("dofile", pcall(dofile, "compiled.lua") and "ran" or nil, "refused")
note("text", loadstring("return 1"))
return table.concat(out, "\n")
)LUA";

TEST_F(LuaLoaderVmTest, ADownloadedScriptCannotCompileBytecodeThroughTheVmsOwnLoaders) {
    auto& lua = world.StartLua();
    const std::string dumped =
        lua.DoString<std::string>("return string.dump(function() return 42 end)");
    world.DataFile("lua64/compiled.lua", dumped);
    world.PackageFile("lua64/packaged.lua",
                      "return loadstring(string.dump(function() return 7 end))()");
    // Only the installed package is in the VM: its scripts may load bytecode.
    EXPECT_EQ(world.manager().DoFile<int>("packaged.lua"), 7);

    world.DataFile("lua64/smuggle.lua", kTryEveryLoader);
    const std::string report = world.manager().DoFile<std::string>("smuggle.lua");
    std::map<std::string, std::string> outcome;
    std::istringstream lines(report);
    // Splits at the first colon only, because the error texts contain colons of their own.
    for (std::string line; std::getline(lines, line);)
        outcome[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 1);
    for (const char* way : {"loadstring", "load", "load-bt", "load-reader", "loadfile"}) {
        // Asserts that the entry exists first: operator[] would create an empty one, which would
        // pass the check below.
        ASSERT_TRUE(outcome.count(way)) << way << " in\n" << report;
        EXPECT_NE(outcome[way], "LOADED") << way << "\n" << report;
    }
    EXPECT_THAT(outcome["loadstring"], HasSubstr("refusing a precompiled chunk"));
    // dofile raises its error instead of returning it, so the script runs it under pcall and
    // records a fixed word.
    EXPECT_EQ(outcome["dofile"], "refused");
    EXPECT_EQ(outcome["text"], "LOADED") << "text chunks still load";
    // From then on the rule holds for the whole VM, the package's scripts included.
    EXPECT_THROW(world.manager().DoFile<int>("packaged.lua"), bridge::LuaError);
}

// Dots in a module name become slashes, so 'Logic.Math' finds Logic/Math.lua. The message for a
// missing module shows the converted name.
TEST_F(LuaLoaderVmTest, RequireFindsModulesByDottedNames) {
    world.PackageFile("lua64/Logic/Math.lua", "return { twice = function(x) return 2 * x end }");
    auto& lua = world.StartLua();
    EXPECT_EQ(lua.DoString<int>("return require('Logic.Math').twice(21)"), 42);
    EXPECT_THAT(
        lua.DoString<std::string>("local ok, err = pcall(require, 'Logic.Nope') return err"),
        HasSubstr("Logic/Nope"));
}

}  // namespace
