// brakmor-pack build: the package it writes is read back by the engine (round trip), the same
// tree gives the same bytes, and bad trees fail with lines naming their files.

#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "base/md5.h"
#include "engine/app.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/asset_load_queue.h"
#include "engine/assets/template_asset.h"
#include "engine/audio_clip.h"
#include "engine/material.h"
#include "engine/package.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/text_asset.h"
#include "pack_test_tree.h"
#include "support/test_support.h"

namespace {

using namespace packtest;
using testsupport::ReadFile;
using testsupport::TempDir;

// Gives each test its own scratch directory and clears the engine's loaded bundles afterwards.
// These are reached through static calls and would otherwise still be there for the next test in
// the process.
class PackBuildTest : public ::testing::Test {
  protected:
    // The order matters: pending loads are finished first, so none is under way while the bundles
    // are unloaded, and the queue is pumped once more at the end. dir_ is destroyed only after
    // this, so the package files still exist during the unload.
    void TearDown() override {
        engine::AssetLoadQueue::CompleteAll();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        engine::AssetLoadQueue::Pump();
    }
    // Writes the tree to "src" and packs it into the named folder. A failure is recorded with
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; the
    // path comes back even then. Repeated calls share "src" but may use different output names.
    fs::path Build(const Tree& tree, const std::string& outName = "out") {
        Write(dir_ / "src", tree);
        auto r = Pack({"build", (dir_ / "src").string(), (dir_ / outName).string()});
        EXPECT_TRUE(r.Exited(0)) << r.out << r.err;
        return dir_ / outName;
    }
    TempDir dir_{"brakmor-pack"};
};

// Follows one built package through the engine: the files on disk, the package, the manifest, then
// bundles with their materials, data, templates, sound and scene. Later steps use bundles that
// earlier ones loaded.
TEST_F(PackBuildTest, ThePackageLoadsBackThroughTheEngine) {
    const fs::path out = Build(GoodTree());
    const fs::path data = out / "assets" / "data";
    // Scripts land under lower-case names, whatever their case in the source tree.
    EXPECT_EQ(ReadFile(data / "lua64" / "main.lua"), "function Main() end\n");
    EXPECT_TRUE(fs::exists(data / "lua64" / "game" / "util.lua"));
    // Exactly one character: the version is written without a newline.
    EXPECT_EQ(ReadFile(data / "res" / "version.txt"), "3");
    EXPECT_TRUE(fs::exists(data / "res" / "internal" / "config" / "configurl.txt"));
    EXPECT_TRUE(fs::exists(out / "resources" / "Reporter.json"));

    auto pkg = engine::Package::Open(out);
    ASSERT_TRUE(pkg) << pkg.Error();
    EXPECT_EQ(pkg->ConfigString("packageName"), "com.game.test");
    EXPECT_TRUE(pkg->ReadText(engine::Package::SceneEntry("login")));

    engine::AppOptions o;
    o.packagePath = out;
    o.home = dir_ / "home";
    o.logToFile = false;
    engine::App app(o);
    engine::Runtime rt;
    // Bundle paths are the app's data path, then "!assets/data/", then the bundle's lower-case
    // name.
    const std::string root = app.DataPath() + "!assets/data/";

    // The manifest names every bundle in lower case with its dependencies and content hash.
    engine::AssetBundle* manifestBundle = engine::AssetBundle::LoadFromFile(root + "data");
    ASSERT_NE(manifestBundle, nullptr);
    auto* manifest =
        manifestBundle->LoadAsset<engine::AssetBundleManifest>(engine::kManifestAssetName);
    ASSERT_NE(manifest, nullptr);
    // The comparison covers the order too: the names come sorted, with ".bundle" added, and the
    // scene's bundle is placed under scenes/assetbundle/.
    EXPECT_EQ(
        manifest->GetAllAssetBundles(),
        (std::vector<std::string>{"scenes/assetbundle/battle.scene.bundle", "shared/base.bundle",
                                  "sound/click.bundle", "ui/common.bundle"}));
    EXPECT_EQ(manifest->GetDirectDependencies("ui/common.bundle"),
              (std::vector<std::string>{"shared/base.bundle"}));
    for (const auto& name : manifest->GetAllAssetBundles()) {
        // The recorded hash is the MD5 of the finished bundle file, so it is recomputed here from
        // the bytes on disk.
        auto md5 = base::Md5::ComputeFile(data / name);
        ASSERT_TRUE(md5) << name;
        EXPECT_EQ(manifest->GetAssetBundleHash(name).ToString(), base::Md5::HexLower(*md5)) << name;
    }

    // Dependencies first, as the bundle loader does; the material finds both textures.
    ASSERT_NE(engine::AssetBundle::LoadFromFile(root + "shared/base.bundle"), nullptr);
    engine::AssetBundle* ui = engine::AssetBundle::LoadFromFile(root + "ui/common.bundle");
    ASSERT_NE(ui, nullptr);
    // Asset names lose their file extension but keep the folder inside the bundle, as in
    // icons/logo.
    EXPECT_EQ(ui->GetAllAssetNames(),
              (std::vector<std::string>{"button", "icons/logo", "panel", "table"}));
    auto* button = ui->LoadAsset<engine::Material>("button");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->mainTexture(), nullptr);
    EXPECT_EQ(button->mainTexture()->Width(), 4);
    ASSERT_NE(button->GetTexture("_Detail"), nullptr);
    // The data starts with a zero byte, so it would come back empty if it were handled as a C
    // string anywhere on the way.
    EXPECT_EQ(ui->LoadAsset<engine::TextAsset>("table")->Bytes(), (base::Bytes{0, 1, 2}));
    auto* panel = ui->LoadAsset<engine::TemplateAsset>("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->Instantiate(), nullptr);

    // A sound bundle's first asset is its clip, read asynchronously.
    auto req = engine::AssetBundle::LoadFromFileAsync(root + "sound/click.bundle");
    // No frames run in this test, so the queue is told to finish its work before the request's
    // result is read. The clip request below needs the same.
    engine::AssetLoadQueue::CompleteAll();
    ASSERT_NE(req->GetAssetBundle(), nullptr);
    auto names = req->GetAssetBundle()->GetAllAssetNames();
    ASSERT_EQ(names.size(), 1u);
    auto clipReq = req->GetAssetBundle()->LoadAssetAsync(names[0]);
    engine::AssetLoadQueue::CompleteAll();
    // The cast gives null when the asset is of another type, which the next check turns into a
    // failure.
    auto* clip = dynamic_cast<engine::AudioClip*>(clipReq->GetAsset());
    ASSERT_NE(clip, nullptr);
    EXPECT_DOUBLE_EQ(clip->Length(), 0.1);

    // The scene bundle's scene loads by its name.
    ASSERT_NE(engine::AssetBundle::LoadFromFile(root + "scenes/assetbundle/battle.scene.bundle"),
              nullptr);
    // The scene is asked for as "Battle" although its bundle's path is in lower case. The bundle
    // has to be loaded before this call, and the scene's objects can be found as soon as it
    // returns.
    rt.Scenes().LoadScene("Battle");
    EXPECT_NE(rt.Scenes().FindObject("Arena"), nullptr);
}

// Two builds of one tree are compared byte by byte, then the first output is built over again, and
// last a folder with foreign content is tried as the target.
TEST_F(PackBuildTest, TheSameTreeGivesTheSameBytesAndARebuildReplacesItsOwnOutput) {
    const fs::path a = Build(GoodTree(), "a");
    const fs::path b = Build(GoodTree(), "b");
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(a))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), a).generic_string());
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GT(files.size(), 10u);
    for (const auto& f : files) EXPECT_EQ(ReadFile(a / f), ReadFile(b / f)) << f;

    // A second build into the same folder replaces it (stale files go).
    testsupport::WriteFile(a / "assets" / "data" / "stale.txt", "x");
    // The option wins over the tree's version.txt: the rebuilt package says 9 where the file in
    // the tree gives 3.
    auto again = Pack({"build", (dir_ / "src").string(), a.string(), "--res-version", "9"});
    ASSERT_TRUE(again.Exited(0)) << again.err;
    EXPECT_FALSE(fs::exists(a / "assets" / "data" / "stale.txt"));
    EXPECT_EQ(ReadFile(a / "assets" / "data" / "res" / "version.txt"), "9");

    // A folder it did not write is left alone.
    testsupport::WriteFile(dir_ / "mine" / "keep.txt", "mine");
    // Replacing an output folder deletes what is in it, so the tool does this only to folders of
    // its own making. The file inside must outlive the refused build.
    auto refused = Pack({"build", (dir_ / "src").string(), (dir_ / "mine").string()});
    EXPECT_TRUE(refused.Exited(1));
    EXPECT_NE(refused.err.find("was not written by brakmor-pack"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::exists(dir_ / "mine" / "keep.txt"));
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One way to break a good tree. `spoil` edits the tree in memory before it is written, and `fault`
// is text that stderr must contain.
struct BadTree {
    const char* name;
    std::function<void(Tree&)> spoil;
    const char* fault;
};

class PackBadTreeTest : public ::testing::TestWithParam<BadTree> {};

// Every row starts from a new GoodTree() with a single change, so the error found can be traced to
// that change.
TEST_P(PackBadTreeTest, FailsWithALineNamingTheFile) {
    TempDir dir("brakmor-pack-bad");
    Tree tree = GoodTree();
    GetParam().spoil(tree);
    Write(dir.Path() / "src", tree);
    auto r = Pack({"build", (dir.Path() / "src").string(), (dir.Path() / "out").string()});
    EXPECT_TRUE(r.Exited(1)) << r.out << r.err;
    EXPECT_NE(r.err.find(GetParam().fault), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "out" / "assets")) << "nothing half-written stays";
}

// Some rows depend on what GoodTree() already holds. DuplicateBundle takes the name of the
// existing shared/base from another folder, and CaseCollision adds a main.lua that lands on the
// same lower-case path as the script already there. BadWav has the 12 bytes of a RIFF header and
// nothing after them, so the fault is the missing format chunk and not the file type.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackBadTreeTest,
    ::testing::Values(
        BadTree{"BadPng", [](Tree& t) { t["bundles/ui/icons/logo.png"] = "not a png"; },
                "bundles/ui/icons/logo.png: not a PNG image"},
        BadTree{"BadWav", [](Tree& t) { t["bundles/sound/click/click.wav"] = "RIFF1234WAVE"; },
                "bundles/sound/click/click.wav: WAV file without a format chunk"},
        BadTree{"UnknownExtension", [](Tree& t) { t["bundles/ui/movie.mp4"] = "x"; },
                "bundles/ui/movie.mp4: unknown asset file type"},
        BadTree{"MissingDependency",
                [](Tree& t) {
                    // The descriptor names "nope" and the message says nope.bundle: the suffix is
                    // added before the name is looked up.
                    t["bundles/ui/bundle.json"] =
                        R"({"name": "ui/common", "dependencies": ["nope"]})";
                },
                "bundles/ui/bundle.json: dependency nope.bundle is not a bundle of this tree"},
        BadTree{"Cycle",
                [](Tree& t) {
                    // ui/common already depends on shared/base, so this reverse dependency closes
                    // a circle of two.
                    t["bundles/shared/bundle.json"] =
                        R"({"name": "shared/base", "dependencies": ["ui/common"]})";
                },
                "dependency cycle"},
        BadTree{"BadDescriptor", [](Tree& t) { t["bundles/ui/bundle.json"] = R"({"nmae": "x"})"; },
                "bundles/ui/bundle.json: unknown key \"nmae\""},
        BadTree{"OutsideABundle", [](Tree& t) { t["bundles/loose.txt"] = "x"; },
                "bundles/loose.txt: not inside a bundle folder"},
        BadTree{"DuplicateBundle",
                [](Tree& t) { t["bundles/other/bundle.json"] = R"({"name": "shared/base"})"; },
                "bundle shared/base.bundle is defined twice"},
        BadTree{"NotLua", [](Tree& t) { t["lua/notes.md"] = "x"; },
                "lua/notes.md: only .lua files"},
        BadTree{"CaseCollision", [](Tree& t) { t["lua/main.lua"] = "x"; },
                "lands on assets/data/lua64/main.lua"},
        BadTree{"BadVersion", [](Tree& t) { t["version.txt"] = "three"; },
                "version.txt: expected a positive decimal"},
        BadTree{"BadConfig", [](Tree& t) { t["config/shell.json"] = R"({"gatewayHost": 5})"; },
                "config/shell.json: "},
        BadTree{"MissingTexture",
                [](Tree& t) {
                    // A texture is looked for in the material's own bundle and in those it depends
                    // on. The logo belongs to ui/common, which depends on shared/base and not the
                    // other way round, so it cannot be found from here.
                    t["bundles/shared/rock.mat.json"] = R"({"textures": {"_MainTex": "logo"}})";
                },
                "bundles/shared/rock.mat.json: texture of _MainTex \"logo\" is in neither "
                "shared/base.bundle"},
        BadTree{"BadTemplate", [](Tree& t) { t["bundles/ui/panel.prefab.json"] = "[1,2"; },
                "bundles/ui/panel.prefab.json"},
        BadTree{"BadScene", [](Tree& t) { t["scenes/Battle.json"] = R"({"objectz": []})"; },
                "scenes/Battle.json: not a scene"},
        BadTree{"StrayTopLevel", [](Tree& t) { t["stuff/x.txt"] = "x"; },
                "stuff: not part of a source tree"}),
    [](const auto& info) { return std::string(info.param.name); });

// Exit code 1 stands for a build that was tried and refused, 2 for a command line that is
// incomplete: no command at all, or a build without its output folder.
TEST(PackCommandLineTest, MissingSourceAndUsageErrors) {
    TempDir dir("brakmor-pack-cli");
    auto missing = Pack({"build", (dir.Path() / "none").string(), (dir.Path() / "out").string()});
    EXPECT_TRUE(missing.Exited(1));
    EXPECT_NE(missing.err.find("the source tree is not a folder"), std::string::npos)
        << missing.err;
    EXPECT_TRUE(Pack({}).Exited(2));
    EXPECT_TRUE(Pack({"build", "only-one"}).Exited(2));
    // The scratch directory itself is the source here, so the output would become part of the tree
    // it is built from.
    auto inside = Pack({"build", dir.Path().string(), (dir.Path() / "out").string()});
    EXPECT_TRUE(inside.Exited(1));
    EXPECT_NE(inside.err.find("may not lie inside the source tree"), std::string::npos)
        << inside.err;
}

}  // namespace
