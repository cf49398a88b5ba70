/*
 * Checks that a package behaves the same as a directory and as a zip archive, and that a bad one
 * is refused with a one-line reason. A single file map is written to disk in either form, and a
 * parameterised fixture opens the result and runs the same assertions on both. Further tests build
 * special archives, with damaged bytes, a wrong declared size or no directory entries, and a table
 * of small builder functions supplies roots that must fail to open. Tests that need files write
 * them below a temporary directory of their own before calling Package::Open.
 */
#include "engine/package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>

#include "base/zip_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Package;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using Files = std::map<std::string, std::string>;

// The tests below rely on these exact names and contents: an empty file, a file lying directly in
// assets/data beside two deeper ones, and settings with a nested map.
const Files kLayout = {
    {"assets/data/lua64/main.lua", "print('main')"},
    {"assets/data/res/version.txt", "3"},
    {"assets/data/empty.bin", ""},
    {"resources/Reporter.json", R"({"name": "Reporter"})"},
    {"resources/scenes/login.json", R"({"objects": []})"},
    {"config/shell.json",
     R"({"gatewayHost": "127.0.0.1", "sdkKeys": {"appsFlyer": "k"}, "firstScene": "login"})"},
};

void WriteDir(const fs::path& root, const Files& files) {
    for (const auto& [name, content] : files) WriteFile(root / name, content);
}

// Stored (uncompressed) entries, so a test can corrupt an entry's bytes in place.
void WriteZip(const fs::path& file, const Files& files, bool withDirEntries = true) {
    int error = 0;
    // ZIP_TRUNCATE drops the contents of an archive already at that path, so the result holds just
    // the files passed in.
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT returns from this helper alone, which is also why it has to return void; the
    // calling test goes on.
    ASSERT_NE(zip, nullptr);
    // Only "assets/" gets an entry of its own; "resources/" and the deeper directories exist just
    // as parts of file names. One archive thus shows both styles.
    if (withDirEntries) zip_dir_add(zip, "assets/", ZIP_FL_ENC_UTF_8);
    for (const auto& [name, content] : files) {
        // libzip does not copy the buffer, and the 0 tells it not to free it. The bytes are read
        // in zip_close, so the strings in files must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
        ASSERT_NE(src, nullptr);
        zip_int64_t index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The archive is written to disk here, so this result also covers failures in reading the
    // sources added above.
    ASSERT_EQ(zip_close(zip), 0);
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

struct Form {
    const char* name;
    bool zip;
};

class PackageFormTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override {
        if (GetParam().zip) {
            root_ = dir_ / "game.zip";
            WriteZip(root_, kLayout);
        } else {
            root_ = dir_ / "game";
            WriteDir(root_, kLayout);
        }
        auto opened = Package::Open(root_);
        // After a fatal failure in SetUp, GoogleTest skips the test body, so the tests can use
        // package_ without checking it.
        ASSERT_TRUE(opened) << opened.Error();
        package_ = std::move(opened).Value();
    }

    // Members are destroyed in reverse order: the package goes before the directory that holds its
    // files.
    TempDir dir_;
    fs::path root_;
    Package package_;
};

TEST_P(PackageFormTest, ReadsFilesByEntryNameAndByEveryFullPathForm) {
    const std::string root = root_.string();
    EXPECT_EQ(package_.DataPath(), root);
    EXPECT_EQ(package_.IsArchive(), GetParam().zip);
    // In an archive, "!" marks the step from the archive file into it, as in "game.zip!assets"; a
    // directory uses a plain slash, as in "game/assets".
    EXPECT_EQ(package_.StreamingAssetsPath(), GetParam().zip ? root + "!assets" : root + "/assets");

    // Five spellings of one file. A leading "./" and doubled slashes are dropped, and the "!" form
    // works for a directory too, so callers need not know which form they have. The last path is
    // built from StreamingAssetsPath and so differs between the forms.
    for (const std::string& path : std::vector<std::string>{
             "assets/data/res/version.txt", "./assets//data/res/version.txt",
             root + "!assets/data/res/version.txt", root + "!/assets/data/res/version.txt",
             package_.StreamingAssetsPath() + "/data/res/version.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(package_.Exists(path));
        EXPECT_EQ(package_.FileSize(path), 1u);
        auto text = package_.ReadText(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "3");
    }
    // An empty file is found and reads as empty text, which must stay distinct from a miss.
    EXPECT_EQ(package_.ReadText("assets/data/empty.bin"), "");
    EXPECT_EQ(package_.FileSize("assets/data/empty.bin"), 0u);
}

TEST_P(PackageFormTest, MissesDirectoriesMissingFilesAndPathsOutsideThePackage) {
    const std::string root = root_.string();
    // Directories and the empty path are not files, and letter case counts. "../game/assets/..."
    // would lead back into the same directory on disk but is refused because it leaves the root
    // first. The last path shares the root's characters as a prefix yet names something else, so
    // comparing prefixes alone would let it through.
    for (const std::string& path : std::vector<std::string>{
             "assets/data/nothing.txt", "assets", "assets/data", "", "ASSETS/DATA/RES/VERSION.TXT",
             "../game/assets/data/res/version.txt", "assets/../../secret",
             "/elsewhere/assets/data/res/version.txt", root + "x!assets/data/res/version.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(package_.Exists(path));
        EXPECT_FALSE(package_.FileSize(path));
        EXPECT_FALSE(package_.ReadFile(path));
    }
    // These are turned down when the path is mapped to an entry name, before a file is looked up.
    EXPECT_EQ(package_.EntryOf("assets/../../secret"), std::nullopt);
    EXPECT_EQ(package_.EntryOf("/elsewhere/x"), std::nullopt);
}

TEST_P(PackageFormTest, ListsDirectChildrenOrTheWholeTree) {
    // Without the second argument, files below lua64 and res are left out, and those directories
    // are not listed either. The results are full entry names, so they can be passed straight back
    // to ReadText.
    EXPECT_EQ(package_.List("assets/data"), (std::vector<std::string>{"assets/data/empty.bin"}));
    // Vectors compare element by element, so this also fixes the sorted order, the same for both
    // forms.
    EXPECT_EQ(package_.List("assets/data", true),
              (std::vector<std::string>{"assets/data/empty.bin", "assets/data/lua64/main.lua",
                                        "assets/data/res/version.txt"}));
    EXPECT_EQ(package_.List("resources", true),
              (std::vector<std::string>{"resources/Reporter.json", "resources/scenes/login.json"}));
    // Six files. The zip also has an entry for "assets/", which must not be counted as a file.
    EXPECT_EQ(package_.List("", true).size(), kLayout.size());
    EXPECT_TRUE(package_.List("nowhere").empty());
    EXPECT_TRUE(package_.List("assets/dat").empty()) << "a name prefix is not a directory";
}

TEST_P(PackageFormTest, ReadsDeploymentSettingsAndBuiltInResourcesByName) {
    EXPECT_EQ(package_.ConfigString("gatewayHost"), "127.0.0.1");
    // The key is not in shell.json, so the caller's fallback comes back.
    EXPECT_EQ(package_.ConfigString("markerFileName", "none"), "none");
    EXPECT_EQ(package_.FirstScene(), "login");
    EXPECT_EQ(package_.StartComponent(), "");
    EXPECT_EQ(package_.Config()["sdkKeys"]["appsFlyer"], "k");
    // The bare name "login" has to lead to resources/scenes/login.json, and "Reporter" on the next
    // line to resources/Reporter.json; the contents tell them apart.
    EXPECT_EQ(package_.ReadText(Package::SceneEntry("login")), R"({"objects": []})");
    EXPECT_EQ(package_.ReadText(Package::TemplateEntry("Reporter")), R"({"name": "Reporter"})");
    EXPECT_EQ(package_.Describe("config/shell.json"), GetParam().zip
                                                          ? root_.string() + "!config/shell.json"
                                                          : (root_ / "config/shell.json").string());
}

// The last argument turns the row's name into the test's suffix, as in
// Forms/PackageFormTest.ListsDirectChildrenOrTheWholeTree/Zip. GoogleTest allows only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Forms, PackageFormTest,
                         ::testing::Values(Form{"Directory", false}, Form{"Zip", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackageTest, ZipWithoutDirectoryEntriesStillListsAndReads) {
    TempDir dir;
    // With false not even "assets/" has an entry, so the directories can only be worked out from
    // the file names.
    WriteZip(dir / "p.zip", kLayout, false);
    auto package = Package::Open(dir / "p.zip");
    ASSERT_TRUE(package) << package.Error();
    EXPECT_EQ(package->List("assets/data/lua64"),
              std::vector<std::string>{"assets/data/lua64/main.lua"});
}

TEST(PackageTest, CorruptZipEntryReadsAsMissingNotAsWrongBytes) {
    TempDir dir;
    // A long run of one letter, stored uncompressed, can be found in the raw archive by a plain
    // search.
    const std::string payload(64, 'A');
    WriteZip(dir / "p.zip", {{"assets/data/x.bin", payload}});
    std::string bytes = ReadFile(dir / "p.zip");
    auto at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    // Changes one byte inside the data and leaves the headers alone, so the archive still opens
    // and the damage shows when the entry is read.
    bytes[at + 10] = 'B';  // the stored CRC no longer matches
    WriteFile(dir / "p.zip", bytes);
    auto package = Package::Open(dir / "p.zip");
    ASSERT_TRUE(package) << package.Error();
    // Existence is answered without checking the contents; ReadFile is where the checksum matters.
    EXPECT_TRUE(package->Exists("assets/data/x.bin"));
    EXPECT_FALSE(package->ReadFile("assets/data/x.bin"));
}

// A deflated entry whose data ends before its declared size, with a matching CRC: libzip reads
// it without complaint, and the package once answered the short bytes as the file.
TEST(PackageTest, ZipEntryShorterThanDeclaredReadsAsMissing) {
    TempDir dir;
    auto zip = base::ZipWriter::CreateInMemory();
    ASSERT_TRUE(zip);
    ASSERT_TRUE(zip->AddBytes("assets/data/x.txt", std::string_view("hello")));
    ASSERT_TRUE(zip->AddBytes("assets/data/y.txt", std::string_view("fine")));
    std::string bytes = base::ToText(*zip->CloseToBytes());
    // Must come after the archive is closed, since it edits the finished bytes. x.txt holds the 5
    // bytes of "hello" but now declares 262149.
    testsupport::SetZipDeclaredSize(bytes, "assets/data/x.txt", 262149);
    WriteFile(dir / "p.zip", bytes);
    auto package = Package::Open(dir / "p.zip");
    ASSERT_TRUE(package) << package.Error();
    EXPECT_FALSE(package->ReadFile("assets/data/x.txt"));
    // The fault stays with its own entry; its neighbour in the same archive still reads.
    EXPECT_EQ(package->ReadText("assets/data/y.txt"), "fine");
}

TEST(PackageTest, WithoutShellJsonTheSettingsAreEmpty) {
    TempDir dir;
    WriteFile(dir / "pkg" / "assets" / "data" / "a.txt", "a");
    auto package = Package::Open(dir / "pkg");
    ASSERT_TRUE(package) << package.Error();
    // An empty object and not null, so code can look up keys without first asking whether settings
    // were there.
    EXPECT_TRUE(package->Config().is_object());
    EXPECT_TRUE(package->Config().empty());
    EXPECT_EQ(package->FirstScene(), "");
}

struct BadOpen {
    const char* name;
    // Builds the thing to open below `dir` and returns its path.
    std::function<fs::path(const fs::path& dir)> make;
    // Only the start is fixed, because the rest holds paths and the JSON parser's wording.
    const char* expectedStart;
};

class PackageOpenFailureTest : public ::testing::TestWithParam<BadOpen> {};

TEST_P(PackageOpenFailureTest, FailsWithOneLineNamingTheCause) {
    TempDir dir;
    fs::path path = GetParam().make(dir.Path());
    auto package = Package::Open(path);
    ASSERT_FALSE(package);
    const std::string& error = package.Error();
    // Parser messages and key names can carry line breaks into the error. The KeyWithLineBreak
    // case tries this: its raw string holds a JSON \n escape, which becomes a real line break in
    // the key once parsed.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.rfind(GetParam().expectedStart, 0), 0u) << error;
    // In the settings cases the root's name, "pkg" or "g.zip", appears as part of the path to
    // shell.json.
    EXPECT_NE(error.find(path.filename().string()), std::string::npos) << error;
}

// Writes just the settings file, so nothing else in the package can be the cause of a failure, and
// returns the package root for Open.
fs::path WithShellJson(const fs::path& dir, const std::string& text) {
    WriteFile(dir / "pkg" / "config" / "shell.json", text);
    return dir / "pkg";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageOpenFailureTest,
    ::testing::Values(
        BadOpen{"Missing", [](const fs::path& d) { return d / "no-such-package"; },
                "no such package: "},
        BadOpen{"NotAZip",
                [](const fs::path& d) {
                    WriteFile(d / "game.zip", "plain text, not an archive");
                    return d / "game.zip";
                },
                "not a package"},
        BadOpen{"ZipSignatureButBroken",
                [](const fs::path& d) {
                    // Starts with the signature of a zip entry, so a look at the first bytes is
                    // not enough to refuse it. The space after \x04 also ends the hex escape; a
                    // following letter from a to f would become part of it.
                    WriteFile(d / "game.zip", "PK\x03\x04 and then garbage");
                    return d / "game.zip";
                },
                "not a package"},
        BadOpen{"ShellJsonSyntax",
                [](const fs::path& d) { return WithShellJson(d, "{\"gatewayHost\": "); },
                "malformed package settings "},
        BadOpen{"ShellJsonNotObject", [](const fs::path& d) { return WithShellJson(d, "[]"); },
                "malformed package settings "},
        BadOpen{"ShellJsonWrongType",
                [](const fs::path& d) { return WithShellJson(d, R"({"gatewayHost": 5})"); },
                "malformed package settings "},
        BadOpen{"ShellJsonBadKeyMap",
                [](const fs::path& d) { return WithShellJson(d, R"({"sdkKeys": {"a": 1}})"); },
                "malformed package settings "},
        BadOpen{"KeyWithLineBreak",
                [](const fs::path& d) { return WithShellJson(d, R"({"sdkKeys": {"a\nb": 1}})"); },
                "malformed package settings "},
        BadOpen{"UnreadableUpdateKey",
                [](const fs::path& d) {
                    // The list has the right shape but its element is no key. It must fail when
                    // the package opens, not later when the key is first needed.
                    return WithShellJson(d, R"({"updatePublicKeys": ["not a key"]})");
                },
                "malformed package settings "},
        BadOpen{"EmptyUpdateKeyList",
                [](const fs::path& d) { return WithShellJson(d, R"({"updatePublicKeys": []})"); },
                "malformed package settings "},
        BadOpen{"ZippedShellJsonSyntax",
                [](const fs::path& d) {
                    // The same settings check must run on a file inside an archive, where the text
                    // comes from the zip and not from disk.
                    WriteZip(d / "g.zip", {{"config/shell.json", "{oops"}});
                    return d / "g.zip";
                },
                "malformed package settings "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageTest, MalformedShellJsonMessageNamesTheFile) {
    TempDir dir;
    auto package = Package::Open(WithShellJson(dir.Path(), R"({"endpointHosts": "x"})"));
    ASSERT_FALSE(package);
    EXPECT_NE(package.Error().find((dir / "pkg" / "config" / "shell.json").string()),
              std::string::npos)
        << package.Error();
    // Naming the file is not enough when it holds many settings, so the message must give the key
    // as well.
    EXPECT_NE(package.Error().find("endpointHosts"), std::string::npos) << package.Error();
}

TEST(PackageTest, EmptyPackageMissesEverything) {
    // The default-constructed state, which the fixture above also holds until Open succeeds.
    // Queries on it answer as a miss.
    Package package;
    EXPECT_FALSE(package.Exists("assets/data/x"));
    EXPECT_FALSE(package.ReadFile("x"));
    EXPECT_TRUE(package.List("", true).empty());
}

}  // namespace
