// brakmor-pack patch: the update package holds exactly what changed, named relative to the
// resource folder, and unpacking it over the old resource folder gives the new one.

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/md5.h"
#include "base/zip_archive.h"
#include "pack_test_tree.h"

namespace {

using namespace packtest;
using testsupport::ReadFile;
using testsupport::TempDir;

// Maps each regular file's path below root, with forward slashes, to its content. Two folders in
// different places can then be compared with ==. Empty folders don't count.
std::map<std::string, std::string> DataFiles(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
    return out;
}

TEST(PackPatchTest, HoldsWhatChangedAndBringsTheOldFolderToTheNewOne) {
    TempDir dir("brakmor-patch");
    Tree v1 = GoodTree();
    Write(dir.Path() / "src1", v1);
    // Starting from a copy keeps every other file equal, so only the edits below can reach the
    // patch.
    Tree v2 = v1;
    v2["lua/Main.lua"] = "function Main() print('v2') end\n";
    v2["bundles/ui/extra.txt"] = "new asset";
    v2["version.txt"] = "4";
    Write(dir.Path() / "src2", v2);
    testsupport::WriteFile(dir.Path() / "src2" / "bundles" / "ui" / "extra.txt", "new asset");
    ASSERT_TRUE(
        Pack({"build", (dir.Path() / "src1").string(), (dir.Path() / "v1").string()}).Exited(0));
    ASSERT_TRUE(
        Pack({"build", (dir.Path() / "src2").string(), (dir.Path() / "v2").string()}).Exited(0));

    // Nothing here creates the patches folder, so the command has to make it for the zip to be
    // opened below.
    const fs::path zip = dir.Path() / "patches" / "3to4.zip";
    auto r =
        Pack({"patch", (dir.Path() / "v1").string(), (dir.Path() / "v2").string(), zip.string()});
    ASSERT_TRUE(r.Exited(0)) << r.err;

    // The changed script, the bundle that gained an asset, the manifest (its hash changed) and
    // the version file; nothing else.
    auto archive = base::ZipArchive::OpenFile(zip);
    ASSERT_TRUE(archive) << archive.Error();
    std::vector<std::string> names;
    for (const auto& e : archive->Entries()) names.push_back(e.name);
    // Comparing whole vectors pins the order of the entries as well as their names. The source
    // lua/Main.lua appears under its packed name, lua64/main.lua.
    EXPECT_EQ(names, (std::vector<std::string>{"data", "lua64/main.lua", "res/version.txt",
                                               "ui/common.bundle"}));

    const auto size = fs::file_size(zip);
    auto md5 = base::Md5::ComputeFile(zip);
    ASSERT_TRUE(md5);
    // The newlines on both sides make this match a whole line, so a printed size of 1234 can't
    // pass for 123.
    EXPECT_NE(r.out.find("\nsize " + std::to_string(size) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nmd5 " + base::Md5::HexLower(*md5) + "\n"), std::string::npos) << r.out;

    // Unpack over a copy of the old resource folder, as the update does.
    const fs::path applied = dir.Path() / "applied";
    fs::copy(dir.Path() / "v1" / "assets" / "data", applied, fs::copy_options::recursive);
    for (std::size_t i = 0; i < archive->EntryCount(); ++i) {
        auto bytes = archive->Read(i);
        ASSERT_TRUE(bytes);
        // Entries overwrite or add files, while files the patch leaves out keep their old content
        // from the copy.
        testsupport::WriteFile(applied / archive->Entries()[i].name, base::AsText(*bytes));
    }
    EXPECT_EQ(DataFiles(applied), DataFiles(dir.Path() / "v2" / "assets" / "data"));

    // The same inputs make the same package.
    const fs::path again = dir.Path() / "again.zip";
    ASSERT_TRUE(
        Pack({"patch", (dir.Path() / "v1").string(), (dir.Path() / "v2").string(), again.string()})
            .Exited(0));
    // Compared byte for byte, so anything in the zip that varied between runs, such as the time of
    // writing, would fail here.
    EXPECT_EQ(ReadFile(zip), ReadFile(again));
}

TEST(PackPatchTest, ReportsRemovedFilesAndFailsOnMissingFolders) {
    TempDir dir("brakmor-patch2");
    testsupport::WriteFile(dir.Path() / "old" / "a.txt", "a");
    testsupport::WriteFile(dir.Path() / "old" / "gone.txt", "g");
    testsupport::WriteFile(dir.Path() / "new" / "a.txt", "a");
    auto r = Pack({"patch", (dir.Path() / "old").string(), (dir.Path() / "new").string(),
                   (dir.Path() / "p.zip").string()});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_NE(r.out.find(": 0 files"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("gone.txt is gone from the new package"), std::string::npos) << r.err;

    // The folder nope is never created, which must end in exit code 1.
    auto bad = Pack({"patch", (dir.Path() / "nope").string(), (dir.Path() / "new").string(),
                     (dir.Path() / "p.zip").string()});
    EXPECT_TRUE(bad.Exited(1));
    EXPECT_NE(bad.err.find("nope: not a folder"), std::string::npos) << bad.err;
}

}  // namespace
