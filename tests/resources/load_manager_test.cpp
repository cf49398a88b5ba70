// The resource path resolver: standardization, the downloaded-data-first rule of Auto, the
// size-based fallback, BOM removal, path comparison and the bundle path rules.

#include "resources/load_manager.h"

#include <gtest/gtest.h>

#include "base/zip_writer.h"
#include "resources/android_assets.h"
#include "scripting/scripting_fixture.h"

namespace {

using shell::LoadManager;
using shell::LoadSource;

std::string Text(const std::optional<base::Bytes>& b) {
    return b ? base::ToText(*b) : std::string("<none>");
}

class LoadManagerTest : public ::testing::Test {
  protected:
    // GoogleTest constructs the fixture anew for each test, so this world is built before a test
    // body and destroyed after it.
    scriptingtest::World world;
};

TEST_F(LoadManagerTest, StandardizePathLowersAndTurnsBackslashes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Lua64\\Logic\\Foo.LUA", "lua64/logic/foo.lua"},
        {"UI/Atlas.bytes", "ui/atlas.bytes"},
        {"already/fine", "already/fine"},
        {"", ""},
    };
    // Streaming the input names the failing row, because the assertion itself shows only the two
    // standardized strings.
    for (const auto& c : cases) EXPECT_EQ(LoadManager::StandardizePath(c.in), c.out) << c.in;
}

TEST_F(LoadManagerTest, PackagePathIsStandardizedBeforeLookup) {
    world.PackageFile("ui/atlas.bytes", "atlas");
    EXPECT_TRUE(LoadManager::FileExists("UI\\Atlas.bytes", LoadSource::Package));
    EXPECT_EQ(Text(LoadManager::LoadData("UI\\Atlas.bytes", LoadSource::Package)), "atlas");
    // Five is the byte length of "atlas", so the size is that of the stored content.
    EXPECT_EQ(LoadManager::GetFileSize("UI\\Atlas.bytes", LoadSource::Package), 5);
    // The file went only into the package. Naming a source outright must not fall back to the
    // other one, so Data misses.
    EXPECT_FALSE(LoadManager::FileExists("ui/atlas.bytes", LoadSource::Data));
}

TEST_F(LoadManagerTest, DataPathIsStandardizedToo) {
    world.DataFile("cfg/items.txt", "items");
    EXPECT_TRUE(LoadManager::FileExists("CFG\\Items.TXT", LoadSource::Data));
    EXPECT_EQ(Text(LoadManager::LoadData("CFG\\Items.TXT", LoadSource::Data)), "items");
}

TEST_F(LoadManagerTest, PackageNamesKeepTheirCaseOnDiskButAreFoundWithoutIt) {
    // A desktop package keeps script names as written; the resolver asks in lower case.
    world.PackageFile("lua64/Logic/Foo.lua", "foo");
    EXPECT_TRUE(LoadManager::FileExists("Lua64/Logic/Foo.lua", LoadSource::Package));
    // The request is all lower case while the stored name has capitals, so lowering the request
    // alone would not find it; the stored name has to be matched without regard to case too.
    EXPECT_EQ(Text(LoadManager::LoadData("lua64/logic/foo.lua", LoadSource::Package)), "foo");
    // Ignoring case still compares the whole name, so a sibling in the same folder is no match.
    EXPECT_FALSE(LoadManager::FileExists("lua64/logic/bar.lua", LoadSource::Package));
}

TEST_F(LoadManagerTest, AutoPrefersTheDownloadedCopy) {
    world.PackageFile("cfg/a.txt", "package");
    EXPECT_EQ(Text(LoadManager::LoadData("cfg/a.txt")), "package");
    EXPECT_TRUE(LoadManager::FileExists("cfg/a.txt"));
    // The downloaded copy appears after the package copy was already read. The next calls must see
    // it, so the choice of source is made on each call and not remembered per path.
    world.DataFile("cfg/a.txt", "downloaded");
    EXPECT_EQ(Text(LoadManager::LoadData("cfg/a.txt")), "downloaded");
    EXPECT_EQ(LoadManager::LoadText("cfg/a.txt"), "downloaded");
    // Ten is the length of "downloaded" and "package" has seven, so the number shows which copy
    // was measured.
    EXPECT_EQ(LoadManager::GetFileSize("cfg/a.txt"), 10);
}

TEST_F(LoadManagerTest, AutoSizeFallsBackOnAnEmptyDownloadedFileWhileLoadingTakesIt) {
    world.PackageFile("cfg/empty.txt", "1234567");
    world.DataFile("cfg/empty.txt", "");
    // The size falls back by size, the load picks by existence.
    EXPECT_EQ(LoadManager::GetFileSize("cfg/empty.txt", LoadSource::Auto), 7);
    // Data names one source, so the zero stands; under Auto the same zero leads on to the seven
    // bytes of the package copy.
    EXPECT_EQ(LoadManager::GetFileSize("cfg/empty.txt", LoadSource::Data), 0);
    EXPECT_EQ(Text(LoadManager::LoadData("cfg/empty.txt", LoadSource::Auto)), "");
    EXPECT_EQ(LoadManager::LoadText("cfg/empty.txt"), "");
}

TEST_F(LoadManagerTest, MissingFilesAnswerByValue) {
    EXPECT_FALSE(LoadManager::FileExists("nope.txt"));
    // Zero is the answer for a missing file as well as an empty one. FileExists or the nullopt of
    // LoadData tells them apart, but LoadText, like the size, does not.
    EXPECT_EQ(LoadManager::GetFileSize("nope.txt"), 0);
    EXPECT_FALSE(LoadManager::LoadData("nope.txt").has_value());
    EXPECT_EQ(LoadManager::LoadText("nope.txt"), "");
    EXPECT_EQ(LoadManager::LoadText("nope.txt", LoadSource::Package, "utf-8"), "");
}

TEST_F(LoadManagerTest, PathsThatClimbOutOfThePackageNeverMatch) {
    // Written into assets, one level above the assets/data folder where the Package source looks,
    // so "../secret.txt" would hit it if the dots were resolved.
    testsupport::WriteFile(world.PackageDir() / "assets" / "secret.txt", "x");
    EXPECT_FALSE(LoadManager::FileExists("../secret.txt", LoadSource::Package));
    // AndroidAssets names start at assets, so "data/.." would lead back to assets and the second
    // ".." to the package root.
    EXPECT_FALSE(shell::AndroidAssets::FileExists("data/../../config/shell.json"));
    // Proves that the file is really there, so the miss above comes from the climbing path and not
    // from an absent file.
    EXPECT_TRUE(shell::AndroidAssets::FileExists("secret.txt"));
}

TEST_F(LoadManagerTest, LoadTextDropsTheByteOrderMark) {
    // A hex escape in C++ runs on for as long as hex digits follow. The "h" ends it here, but text
    // starting with a to f would be swallowed into the last byte.
    world.DataFile("bom.txt", "\xEF\xBB\xBFhello");
    // Only the first two of the three mark bytes are present, so nothing may be cut off.
    world.DataFile("nobom.txt", "\xEF\xBBhi");
    EXPECT_EQ(LoadManager::LoadText("bom.txt"), "hello");
    EXPECT_EQ(LoadManager::LoadText("nobom.txt"), "\xEF\xBBhi");
}

TEST_F(LoadManagerTest, LoadTextDecodesLatin1AndRejectsUnknownEncodings) {
    world.DataFile("latin.txt", "caf\xE9");
    // Byte E9 is U+00E9 in ISO-8859-1 and becomes the two UTF-8 bytes C3 A9, so the text grows
    // from four bytes to five.
    EXPECT_EQ(LoadManager::LoadText("latin.txt", LoadSource::Auto, "ISO-8859-1"), "caf\xC3\xA9");
    // The file exists, so the exception comes from the encoding name and not from the lookup.
    EXPECT_THROW(LoadManager::LoadText("latin.txt", LoadSource::Auto, "klingon"),
                 std::invalid_argument);
}

TEST_F(LoadManagerTest, RemoveBomOnlyRemovesAWholeMark) {
    struct {
        base::Bytes in;
        base::Bytes out;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 'a'}, {'a'}},
        {{0xEF, 0xBB, 0xBF}, {}},
        {{0xEF, 0xBB}, {0xEF, 0xBB}},
        {{'a', 0xEF, 0xBB, 0xBF}, {'a', 0xEF, 0xBB, 0xBF}},
        {{}, {}},
    };
    // Covers a mark before text, a mark alone (which leaves nothing), a cut-off mark, a mark after
    // the first byte, which stays, and empty input.
    for (const auto& c : cases) EXPECT_EQ(LoadManager::RemoveBOM(c.in), c.out);
}

TEST_F(LoadManagerTest, PathEqualsIgnoresCaseAndSlashKind) {
    using O = std::optional<std::string_view>;
    // An empty optional plays the part of a null path. It equals another null but not "", and the
    // row "a/b" against "a/bc" makes sure that a common prefix is not taken for equality.
    struct {
        O a, b;
        bool equal;
    } cases[] = {
        {"Data\\Lua64\\Foo.lua", "data/lua64/foo.LUA", true},
        {"a/b", "a/b", true},
        {"a/b", "a/c", false},
        {"a/b", "a/bc", false},
        {std::nullopt, std::nullopt, true},
        {std::nullopt, "", false},
        {"", std::nullopt, false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        // The message dereferences a path only after testing it, because some rows hold nullopt.
        EXPECT_EQ(LoadManager::PathEquals(c.a, c.b), c.equal)
            << (c.a ? std::string(*c.a) : "<none>") << " vs "
            << (c.b ? std::string(*c.b) : "<none>");
    }
    EXPECT_TRUE(LoadManager::PathCharEquals('\\', '/'));
    EXPECT_TRUE(LoadManager::PathCharEquals('A', 'a'));
    EXPECT_FALSE(LoadManager::PathCharEquals('a', 'b'));
}

TEST_F(LoadManagerTest, FullPathsAndDerivedPaths) {
    const std::string persistent = world.app().PersistentDataPath();
    // Auto returns the path as it came, with no directory in front. The capital Y survives for all
    // three sources, so GetFullPath does not standardize; a caller that needs the lower-case name
    // must lower it first.
    EXPECT_EQ(LoadManager::GetFullPath("x/Y.txt", LoadSource::Auto), "x/Y.txt");
    EXPECT_EQ(LoadManager::GetFullPath("x/Y.txt", LoadSource::Data), persistent + "/data/x/Y.txt");
    EXPECT_EQ(LoadManager::GetFullPath("x/Y.txt", LoadSource::Package),
              world.app().StreamingAssetsPath() + "/data/x/Y.txt");
    EXPECT_EQ(LoadManager::dataPath(), persistent + "/data");
    EXPECT_EQ(LoadManager::dataUrl(), "file:///" + persistent + "/data");
    EXPECT_EQ(LoadManager::packageUrl(), LoadManager::packagePath());
    EXPECT_EQ(LoadManager::configPath(), persistent + "/data/lua64/model/luavo");
    EXPECT_EQ(LoadManager::platformName(), "android");
    EXPECT_EQ(LoadManager::rootPath(), "Assets/Brakmor");
}

TEST_F(LoadManagerTest, ASecondAppGetsItsOwnPaths) {
    const std::string first = LoadManager::dataPath();
    {
        // Building a second world makes its app the one that the static LoadManager asks for
        // paths.
        scriptingtest::World other;
        EXPECT_NE(LoadManager::dataPath(), first);
        EXPECT_EQ(LoadManager::dataPath(), other.app().PersistentDataPath() + "/data");
    }
    // With the inner world gone the first app answers again, so its paths must not be cached
    // across a change of app.
    EXPECT_EQ(LoadManager::dataPath(), first);
}

TEST_F(LoadManagerTest, EditorModeReadsLooseFilesWithoutFallback) {
    world.PackageFile("Cfg/A.txt", "package");
    // The flag is static and outlives the test, so it has to be reset at the end. EXPECT checks
    // carry on after a failure and reach the reset; an ASSERT in between would return early and
    // leave later tests in editor mode.
    LoadManager::loadFromEditor = true;
    EXPECT_FALSE(LoadManager::FileExists("Cfg/A.txt"));  // Auto is Data, no fallback
    world.DataFile("Cfg/A.txt", "data");
    EXPECT_TRUE(LoadManager::FileExists("Cfg/A.txt"));
    EXPECT_FALSE(LoadManager::FileExists("cfg/a.txt"));  // not standardized
    EXPECT_EQ(Text(LoadManager::LoadData("Cfg/A.txt")), "data");
    LoadManager::loadFromEditor = false;
}

TEST_F(LoadManagerTest, AsyncBundleLoadLogsItsPathFaults) {
    scriptingtest::LogLines log;
    // An empty path is answered with null and a logged error, not with an exception.
    EXPECT_EQ(LoadManager::LoadAssetBundleAsync(""), nullptr);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "path is empty!"));
    // The bundle is in neither source, and the error names the Package path.
    EXPECT_FALSE(LoadManager::AssetBundleAsyncLocation("ui/missing.ab").has_value());
    EXPECT_TRUE(log.Has(
        engine::LogType::Error,
        "file " + LoadManager::GetFullPath("ui/missing.ab", LoadSource::Package) + " not exist!"));
}

TEST_F(LoadManagerTest, BundleLocationsFollowTheSourceRules) {
    world.PackageFile("ui/main.ab", "p");
    EXPECT_EQ(LoadManager::AssetBundleAsyncLocation("UI/Main.ab"),
              LoadManager::GetFullPath("ui/main.ab", LoadSource::Package));
    // For a bundle in the package, this call builds an address inside the package file, after
    // "!assets/data/", and keeps the caller's capitals. The asynchronous location above lowers
    // them.
    EXPECT_EQ(LoadManager::AssetBundleLocation("UI/Main.ab", LoadSource::Auto),
              world.app().DataPath() + "!assets/data/UI/Main.ab");
    world.DataFile("ui/main.ab", "d");
    EXPECT_EQ(LoadManager::AssetBundleAsyncLocation("UI/Main.ab"),
              LoadManager::GetFullPath("ui/main.ab", LoadSource::Data));
    EXPECT_EQ(LoadManager::AssetBundleLocation("ui/main.ab", LoadSource::Auto),
              LoadManager::GetFullPath("ui/main.ab", LoadSource::Data));
}

// Uses TEST and not TEST_F, so no fixture builds an app first. With no data directory or package
// to look in, the answers must be those for a missing file: false, 0 and nullopt.
TEST(LoadManagerWithoutApp, DataLookupsMissInsteadOfReadingTheRootDirectory) {
    EXPECT_FALSE(LoadManager::FileExists("x.txt", LoadSource::Data));
    EXPECT_FALSE(LoadManager::FileExists("x.txt", LoadSource::Package));
    EXPECT_EQ(LoadManager::GetFileSize("x.txt"), 0);
    EXPECT_FALSE(LoadManager::LoadData("x.txt").has_value());
}

TEST(LoadManagerZipPackage, ReadsEntriesOfAZipPackageWithoutRegardToCase) {
    testsupport::TempDir tmp("brakmor-zip-pkg");
    auto writer = base::ZipWriter::Create(tmp / "app.apk");
    // Stops here on failure, because the lines below use the writer through Value().
    ASSERT_TRUE(writer) << writer.Error();
    ASSERT_TRUE(writer.Value().AddBytes("config/shell.json", std::string_view("{}")));
    // Resource entries live below assets/data in the archive, and that prefix is not part of the
    // names asked for later.
    ASSERT_TRUE(
        writer.Value().AddBytes("assets/data/lua64/Main.lua", std::string_view("return 1")));
    ASSERT_TRUE(writer.Value().AddBytes("assets/data/ui/icon.png", std::string_view("png!")));
    // A zip archive ends with its central directory, so it has to be closed before the app can
    // open it.
    ASSERT_TRUE(writer.Value().Close());
    engine::AppOptions options;
    options.packagePath = tmp / "app.apk";
    options.home = tmp / "home";
    options.logToFile = false;
    // Declared after tmp and therefore destroyed before it, so the directory object outlives the
    // app that reads from it.
    engine::App app(options);
    EXPECT_TRUE(LoadManager::FileExists("UI\\Icon.png", LoadSource::Package));
    // Four bytes of "png!". No source is named and nothing was downloaded, so Auto goes on to the
    // package.
    EXPECT_EQ(LoadManager::GetFileSize("ui/icon.png"), 4);
    EXPECT_EQ(Text(LoadManager::LoadData("Lua64/Main.lua")), "return 1");
    EXPECT_FALSE(LoadManager::FileExists("lua64/other.lua"));
}

}  // namespace
