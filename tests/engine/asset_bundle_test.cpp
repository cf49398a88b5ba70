/*
 * Checks the life of asset bundles from opening a file to unloading it, for both the immediate and
 * the queued way of loading. Tests write a bundle with BundleWriter, open it, and compare the
 * objects, the log lines and the counts of loaded bundles and detached assets. Queued requests
 * make progress only when the queue is pumped, either directly, through CompleteAll, or by a
 * Runtime stepping a frame. A file can be loaded once at a time, so a test that loads it again
 * must unload it first. Later tests reach bundles through scenes, an App package path and a
 * routine.
 */
#include "engine/asset_bundle.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "base/zip_writer.h"

#include "bundle_test_util.h"
#include "engine/app.h"
#include "engine/assets/scene_asset.h"
#include "engine/assets/template_asset.h"
#include "engine/audio_clip.h"
#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/sprite_atlas.h"
#include "engine/text_asset.h"
#include "engine/time.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using bundletest::BundleFixture;
using enginetest::LogCapture;

// Holds eight assets of different kinds, and other tests rely on that number and on the names. The
// material points at its texture by full name, "icons/Logo", while the atlas uses only "Logo", so
// loading both covers two ways of resolving a reference.
BundleWriter FullBundle() {
    BundleWriter w("ui/common.bundle");
    w.Add("greeting", "text", std::string_view("hello"));
    w.Add("blob", "bytes", base::Bytes{0, 1, 2, 255});
    w.Add("icons/Logo", "texture", bundletest::Png(3, 2));
    w.Add("click", "audio", bundletest::Wav16(480, 0.5f));
    w.Add(
        "button", "material",
        std::string_view(
            R"({"shader":"UI/Default","colors":{"_Color":[1,0,0]},"textures":{"_MainTex":"icons/Logo"}})"));
    w.Add("quad", "mesh",
          std::string_view(R"({"vertices":[[0,0,0],[1,0,0],[0,1,0]],"triangles":[0,1,2]})"));
    w.Add(
        "atlas", "atlas",
        std::string_view(
            R"({"texture":"Logo","sprites":[{"name":"a","rect":[0,0,1,1]},{"name":"b","rect":[1,0,2,2]}]})"));
    w.Add("Panel", "template",
          std::string_view(R"({"name":"Panel","children":[{"name":"Title"}]})"));
    return w;
}

// True when some line contains the text; an empty list answers false. It lets a test check wording
// without fixing the order of the lines.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class AssetBundleTest : public BundleFixture {};

TEST_F(AssetBundleTest, LoadsEveryAssetTypeFromAFileAndAnswersTheSameObjectTwice) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    // The name comes from what the writer was given, not from the file, which is called just
    // common.bundle.
    EXPECT_EQ(b->Name(), "ui/common.bundle");
    // Names come back sorted by byte value, not in the order they were added, so the upper-case
    // "Panel" comes before "atlas".
    EXPECT_EQ(b->GetAllAssetNames(),
              (std::vector<std::string>{"Panel", "atlas", "blob", "button", "click", "greeting",
                                        "icons/Logo", "quad"}));
    EXPECT_FALSE(b->IsStreamedSceneAssetBundle());

    auto* text = b->LoadAsset<TextAsset>("greeting");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "hello");
    EXPECT_FALSE(text->IsBinary());
    EXPECT_EQ(b->LoadAsset<TextAsset>("blob")->Bytes(), (base::Bytes{0, 1, 2, 255}));

    auto* tex = b->LoadAsset<Texture2D>("icons/Logo");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 3);
    EXPECT_EQ(tex->Height(), 2);
    // Pixel (2, 1) is read back with its x as red and its y as green, so swapped axes or a flipped
    // image would fail here.
    EXPECT_NEAR(tex->GetPixel(2, 1).r, 2 / 255.0f, 1e-6);
    EXPECT_NEAR(tex->GetPixel(2, 1).g, 1 / 255.0f, 1e-6);

    auto* clip = b->LoadAsset<AudioClip>("click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), 480);
    // 480 samples lasting 0.01 seconds means a rate of 48000 per second.
    EXPECT_NEAR(clip->Length(), 0.01, 1e-9);

    // The material's texture resolves to the same bundle's texture object.
    auto* mat = b->LoadAsset<Material>("button");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->Shader(), "UI/Default");
    // The material gives three colour components; the missing alpha reads as 1.
    EXPECT_EQ(mat->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(mat->mainTexture(), tex);

    EXPECT_EQ(b->LoadAsset<Mesh>("quad")->triangles, (std::vector<int>{0, 1, 2}));
    auto* atlas = b->LoadAsset<SpriteAtlas>("atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->SpriteCount(), 2);
    // The sprite was stored as "b", so sprite names ignore case. Comparing pointers shows that the
    // atlas shares the texture loaded above and didn't decode a second one.
    EXPECT_EQ(atlas->GetSprite("B")->GetTexture(), tex);
    auto* tmpl = b->LoadAsset<TemplateAsset>("panel");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->Template().Name(), "Panel");

    // Lookups: exact, then ignoring case, then by the last part of the name.
    EXPECT_EQ(b->LoadAsset("GREETING"), text);
    // Needs two of the fallbacks at once: the case differs from "Logo", and the "icons/" part is
    // left out.
    EXPECT_EQ(b->LoadAsset("logo"), tex);
    EXPECT_EQ(b->LoadAsset("missing"), nullptr);
    EXPECT_EQ(b->LoadAllAssets().size(), 8u);
    EXPECT_EQ(b->LoadAllAssets(AssetType::Texture2D), (std::vector<Asset*>{tex}));
    // Still eight after repeated lookups under other spellings and two LoadAllAssets calls, so
    // none of them created a second object.
    EXPECT_EQ(b->LoadedAssetCount(), 8u);
    EXPECT_EQ(tex->Bundle(), b);
}

TEST_F(AssetBundleTest, AskingForTheWrongTypeAnswersNullWithALineNamingTheFile) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    LogCapture log;
    // The explicit type argument and the template form below take the same check; each mismatch
    // answers null and logs one warning.
    EXPECT_EQ(b->LoadAsset("click", AssetType::Texture2D), nullptr);
    EXPECT_EQ(b->LoadAsset<Material>("greeting"), nullptr);
    auto warnings = log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(
        AnyLineHas(warnings, path.string() + "': asset 'click' is a AudioClip, not a Texture2D"));
    // The asset itself is still there for the right type.
    EXPECT_NE(b->LoadAsset<AudioClip>("click"), nullptr);
}

// The bundle opens despite three bad entries, because the faults come out only when each asset is
// asked for. One bad entry doesn't stop its neighbours from loading.
TEST_F(AssetBundleTest, AnEntryWhoseDataIsNotItsTypeFailsOnItsOwn) {
    BundleWriter w("bad.bundle");
    w.Add("fake", "texture", bundletest::Wav16(10, 0.1f));
    // Carries the RIFF and WAVE markers but nothing valid after them, so looking at the markers
    // alone would not catch it.
    w.Add("odd", "audio", std::string_view("RIFF....WAVEjunk"));
    w.Add("broken", "material", std::string_view("{\"shader\": 3}"));
    w.Add("fine", "text", std::string_view("ok"));
    const auto path = WriteBundle("bad.bundle", w);
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    LogCapture log;
    EXPECT_EQ(b->LoadAsset("fake"), nullptr);
    EXPECT_EQ(b->LoadAsset("odd"), nullptr);
    EXPECT_EQ(b->LoadAsset("broken"), nullptr);
    EXPECT_NE(b->LoadAsset("fine"), nullptr);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    // The wave data was added as a texture and is stored as fake.png: the entry's extension
    // follows the declared type, not the content.
    EXPECT_TRUE(AnyLineHas(errors, path.string() + "!assets/fake.png: not a PNG image"));
    EXPECT_TRUE(AnyLineHas(errors, path.string() + "!assets/odd.wav"));
    EXPECT_TRUE(
        AnyLineHas(errors, path.string() + "!assets/broken.json: shader: expected a string"));
}

TEST_F(AssetBundleTest, ASpriteReachingOutsideItsTextureIsCutToItWithAWarning) {
    // The texture is 3 x 2 pixels.
    BundleWriter w("atlas.bundle");
    w.Add("tex", "texture", bundletest::Png(3, 2));
    w.Add("atlas", "atlas", std::string_view(R"({"texture":"tex","sprites":[
        {"name":"inside","rect":[1,0,2,2]},
        {"name":"right","rect":[2,1,4,1]},
        {"name":"before","rect":[-1,-1,2,2]},
        {"name":"away","rect":[10,10,5,5]}]})"));
    const auto path = WriteBundle("atlas.bundle", w);
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    LogCapture log;
    auto* atlas = b->LoadAsset<SpriteAtlas>("atlas");
    ASSERT_NE(atlas, nullptr);
    // Each rect is cut to x 0..3 and y 0..2. "right" spans x 2 to 6 and keeps 2 to 3, so its width
    // drops from 4 to 1. "before" spans -1 to 1 on both axes and keeps 0 to 1. "away" lies wholly
    // outside and ends as an empty rect at the corner (3, 2).
    const struct {
        const char* name;
        Rect rect;
    } cases[] = {
        {"inside", {1, 0, 2, 2}},
        {"right", {2, 1, 1, 1}},
        {"before", {0, 0, 1, 1}},
        {"away", {3, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sprite with nothing left to draw still exists, so looking it up by name doesn't give
        // null.
        ASSERT_NE(atlas->GetSprite(c.name), nullptr);
        EXPECT_EQ(atlas->GetSprite(c.name)->GetRect(), c.rect);
    }
    const auto warnings = log.Messages(LogType::Warning);
    // One warning for each sprite that was cut; "inside" ends exactly at the texture's edge and
    // gives none.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(AnyLineHas(warnings,
                           "sprite 'right' (2, 1, 4 x 1) reaches outside its texture "
                           "'tex' (3 x 2): only the part inside is drawn"));
    EXPECT_TRUE(AnyLineHas(warnings, "sprite 'before' (-1, -1, 2 x 2)"));
    EXPECT_TRUE(AnyLineHas(warnings, "drawn (nothing)"));
}

// A header is not believed for the allocation: a bundle of a few hundred bytes whose entry
// declares nearly 1 GiB once made the reader allocate and zero that gigabyte before finding
// 5 bytes of data. Loaded in a child process whose address space leaves no room for it.
TEST_F(AssetBundleTest, ADeclaredSizeIsNotAllocatedBeforeTheDataComes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    BundleWriter w("big.bundle");
    w.Add("big", "text", std::string_view("hello"));
    const auto path = WriteBundle("big.bundle", w);
    std::string bytes = testsupport::ReadFile(path);
    // Sets the declared size to 1073741823, one byte below 1 GiB, while the stored data remains
    // the five bytes of "hello".
    testsupport::SetZipDeclaredSize(bytes, "assets/big.txt", (1u << 30) - 1);
    testsupport::WriteFile(path, bytes);
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    // Opening succeeds in the parent, so the child has only the asset load left to do under the
    // limit.
    ASSERT_NE(b, nullptr);

    // An address space limit applies to the whole process, so it is set in a child to leave the
    // other tests unaffected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for a few hundred MiB more than the process uses now.
        long pages = 0;
        // The first number in statm is the process's total virtual size, counted in pages.
        std::ifstream("/proc/self/statm") >> pages;
        // Current size plus 512 MiB. Allocating the declared size of nearly 1024 MiB can't fit in
        // that, while an ordinary load has plenty of room.
        const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (512u << 20);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_AS, &rl);
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        // The child never returns into the test runner, whatever the load does.
        try {
            ::_exit(b->LoadAsset("big") == nullptr ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally, so this has to be settled
    // before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the damaged entry loaded; 2: the load threw";
}

TEST_F(AssetBundleTest, TheSameFileLoadsOnceAtATime) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* first = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(first, nullptr);
    // Started after the first load, so the single error expected below belongs to the refused one.
    LogCapture log;
    // Another spelling of the same file is the same file.
    EXPECT_EQ(AssetBundle::LoadFromFile((dir_.Path() / "." / "common.bundle").string()), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("already loaded"), std::string::npos);
    // The refused second load leaves the first bundle in place and still findable by its path.
    EXPECT_EQ(AssetBundle::FindLoaded(path.string()), first);

    // The queued way refuses as well, but the request still finishes: it is done, holds no bundle
    // and carries the reason in Error.
    auto req = AssetBundle::LoadFromFileAsync(path.string());
    AssetLoadQueue::CompleteAll();
    EXPECT_TRUE(req->IsDone());
    EXPECT_EQ(req->GetAssetBundle(), nullptr);
    EXPECT_NE(req->Error().find("already loaded"), std::string::npos);

    // Unloading releases the path even though assets may be kept, and the same file can then be
    // loaded again.
    first->Unload(false);
    EXPECT_EQ(AssetBundle::LoadedCount(), 0u);
    EXPECT_NE(AssetBundle::LoadFromFile(path.string()), nullptr);
}

TEST_F(AssetBundleTest, UnloadWithObjectsTurnsEveryHandleNull) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    Handle<Texture2D> tex = b->LoadAsset<Texture2D>("icons/Logo");
    Handle<SpriteAtlas> atlas = b->LoadAsset<SpriteAtlas>("atlas");
    // A sprite is not an asset of the bundle by itself; it comes from the atlas and has to
    // disappear together with it.
    Handle<Sprite> sprite = atlas->GetSprite("a");
    Handle<Material> mat = b->LoadAsset<Material>("button");
    Handle<AssetBundle> bundle = b;
    // Without this check the null handles below would prove nothing, since a failed load would
    // look the same.
    ASSERT_TRUE(tex && atlas && sprite && mat);

    // The raw pointer b is dead after this call; the handle is what can still be asked about the
    // bundle.
    b->Unload(true);
    EXPECT_FALSE(bundle);
    EXPECT_FALSE(tex);
    EXPECT_FALSE(atlas);
    EXPECT_FALSE(sprite);
    EXPECT_FALSE(mat);
    EXPECT_TRUE(tex.IsDestroyed());
    EXPECT_EQ(AssetBundle::LoadedCount(), 0u);
    // Nothing was detached: with true the assets are destroyed, not left behind without a bundle.
    EXPECT_EQ(Asset::DetachedCount(), 0u);
}

TEST_F(AssetBundleTest, UnloadWithoutObjectsKeepsThemUntilNothingWatchesThem) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    Handle<TextAsset> kept = b->LoadAsset<TextAsset>("greeting");
    b->LoadAsset("click");  // loaded, but nobody keeps a handle
    b->Unload(false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Text(), "hello");
    // A kept asset no longer belongs to a bundle, but its data remains readable.
    EXPECT_EQ(kept->Bundle(), nullptr);
    // Both loaded assets are detached, "greeting" with a handle and "click" without one. Entries
    // that were never loaded don't count.
    EXPECT_EQ(Asset::DetachedCount(), 2u);

    // Only "click" goes, because a live handle keeps "greeting".
    EXPECT_EQ(Asset::UnloadUnusedAssets(), 1);
    EXPECT_TRUE(kept);
    // An explicit unload destroys the asset even though a handle still watches it; the handle
    // turns null.
    Asset::UnloadAsset(kept.Get());
    EXPECT_FALSE(kept);
    EXPECT_EQ(Asset::DetachedCount(), 0u);
}

TEST_F(AssetBundleTest, UnloadAssetDropsOneAssetAndTheBundleReadsItAfresh) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    Handle<AudioClip> clip = b->LoadAsset<AudioClip>("click");
    Asset::UnloadAsset(clip.Get());
    EXPECT_FALSE(clip);
    // The bundle is still open, so asking again decodes the entry into a new object and doesn't
    // answer the destroyed one.
    AudioClip* again = b->LoadAsset<AudioClip>("click");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Samples(), 480);
    // Object::DestroyImmediate does the same for an asset.
    Runtime rt(enginetest::FixedClock());
    Handle<AudioClip> h = again;
    Object::DestroyImmediate(again);
    EXPECT_FALSE(h);
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One way to spoil a bundle file: the test's name suffix, a function that produces the file's
// bytes, and the text the error must contain.
struct BadFile {
    const char* name;
    // Receives the bytes of a valid one-asset bundle. Some rows damage a copy of them, others
    // ignore them and build something of their own.
    std::function<base::Bytes(const base::Bytes& good)> make;
    const char* fault;  // part of the logged line after the path
};

// Builds an archive around a hand-written index, for faults that BundleWriter wouldn't be the way
// to produce. The archive itself is valid and holds assets/a.txt, so what fails is what the index
// says.
base::Bytes WithIndex(const std::string& index, bool withData = true) {
    auto zip = base::ZipWriter::CreateInMemory();
    zip->AddBytes("index.json", index);
    if (withData) zip->AddBytes("assets/a.txt", std::string_view("a"));
    return *zip->CloseToBytes();
}

// The fixture already is a GoogleTest test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadBundleTest : public BundleFixture, public ::testing::WithParamInterface<BadFile> {};

// Loads the same damaged file directly and then through the queue. Each way gets its own
// LogCapture, so a line logged twice, or not at all, shows up in the count.
TEST_P(BadBundleTest, FailsWithOneLineNamingTheFileBothWays) {
    BundleWriter w("x.bundle");
    w.Add("a", "text", std::string_view("a"));
    const base::Bytes bytes = GetParam().make(*w.Build());
    const auto path = dir_ / "x.bundle";
    bundletest::WriteBytes(path, bytes);

    {
        LogCapture log;
        EXPECT_EQ(AssetBundle::LoadFromFile(path.string()), nullptr);
        auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(GetParam().fault), std::string::npos) << errors[0];
    }
    {
        LogCapture log;
        auto req = AssetBundle::LoadFromFileAsync(path.string());
        // CompleteAll answers true once nothing is left waiting; a failed request counts as
        // finished.
        EXPECT_TRUE(AssetLoadQueue::CompleteAll());
        EXPECT_TRUE(req->IsDone());
        EXPECT_EQ(req->GetAssetBundle(), nullptr);
        // Progress reaches 1 on failure too, so code that waits on progress alone doesn't hang on
        // a bad file.
        EXPECT_EQ(req->Progress(), 1.0f);
        ASSERT_EQ(log.Errors().size(), 1u);
        // The request holds the very line that was logged, so a caller can show the reason without
        // reading the log.
        EXPECT_EQ(log.Errors()[0], req->Error());
    }
    EXPECT_EQ(AssetBundle::LoadedCount(), 0u);
}

// A ZIP archive has its directory at the end, so the Truncated row, which keeps the first half,
// loses it and gets the same error as an empty file or plain text. The rows after that are
// readable archives whose index is damaged, absent or wrong.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadBundleTest,
    ::testing::Values(
        BadFile{
            "Truncated",
            [](const base::Bytes& g) { return base::Bytes(g.begin(), g.begin() + g.size() / 2); },
            "not a bundle archive"},
        BadFile{"Empty", [](const base::Bytes&) { return base::Bytes{}; }, "not a bundle archive"},
        BadFile{"Garbage",
                [](const base::Bytes&) { return base::ToBytes("this is no zip file at all"); },
                "not a bundle archive"},
        BadFile{"CorruptIndex",
                [](const base::Bytes& g) {
                    // Flip bytes inside the first (index) entry's data: its check sum fails.
                    base::Bytes b = g;
                    // A ZIP entry starts with a 30-byte header followed by its name; "index.json"
                    // adds 10, so the data begins at offset 40 when there is no extra field. The
                    // archive directory at the end stays intact, so the file still opens and the
                    // fault is found in the entry.
                    for (std::size_t i = 40; i < 60 && i < b.size(); ++i) b[i] ^= 0x5a;
                    return b;
                },
                "index.json"},
        BadFile{"NoIndex",
                [](const base::Bytes&) {
                    auto zip = base::ZipWriter::CreateInMemory();
                    zip->AddBytes("assets/a.txt", std::string_view("a"));
                    return *zip->CloseToBytes();
                },
                "no index.json entry"},
        BadFile{"IndexNotJson", [](const base::Bytes&) { return WithIndex("{nope"); },
                "index.json"},
        BadFile{
            "MissingEntry",
            [](const base::Bytes&) {
                // The archive does contain assets/a.txt, but the index points at an entry that
                // isn't there. This is found when the bundle is opened, not when the asset is
                // asked for.
                return WithIndex(
                    R"({"format":1,"assets":[{"name":"a","type":"text","entry":"assets/gone.txt"}]})");
            },
            "entry \"assets/gone.txt\" of asset \"a\" is missing"},
        BadFile{
            "UnknownType",
            [](const base::Bytes&) {
                return WithIndex(
                    R"({"format":1,"assets":[{"name":"a","type":"video","entry":"assets/a.txt"}]})");
            },
            "unknown asset type \"video\""},
        BadFile{
            "DuplicateName",
            [](const base::Bytes&) {
                // The two assets differ in type and share one entry; it is the repeated name that
                // is refused.
                return WithIndex(
                    R"({"format":1,"assets":[{"name":"a","type":"text","entry":"assets/a.txt"},{"name":"a","type":"bytes","entry":"assets/a.txt"}]})");
            },
            "asset \"a\" appears twice"},
        BadFile{"FutureFormat",
                [](const base::Bytes&) { return WithIndex(R"({"format":2,"assets":[]})"); },
                "format"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetBundleTest, AMissingFileFailsBothWays) {
    LogCapture log;
    const auto path = (dir_ / "nothing.bundle").string();
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    auto req = AssetBundle::LoadFromFileAsync(path);
    ASSERT_NE(req, nullptr);
    // Even a missing file gives a valid, unfinished request; the failure arrives only once the
    // queue runs.
    EXPECT_FALSE(req->IsDone());
    AssetLoadQueue::CompleteAll();
    EXPECT_TRUE(req->IsDone());
    EXPECT_EQ(req->GetAssetBundle(), nullptr);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "AssetBundle couldn't be loaded: '" + path + "': no such file");
    // Both ways of loading produce the identical line.
    EXPECT_EQ(errors[1], errors[0]);
}

TEST_F(AssetBundleTest, AsynchronousLoadsCompleteInALaterFrameWithProgress) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    Runtime rt(enginetest::FixedClock());
    // With blocking on, a frame waits for the reads it has pending, which makes the frame in which
    // each request completes predictable.
    AssetLoadQueue::SetBlocking(true);
    rt.Step();

    auto req = AssetBundle::LoadFromFileAsync(a.string());
    std::vector<std::string> order;
    // The listener gets the base request type, so it casts back to reach the bundle. It runs while
    // the queue is completing requests, and the load it starts must not complete in that same
    // pass.
    req->AddCompletedListener([&](AssetRequest& r) {
        order.push_back("bundle");
        // A load started from a completion waits for the next frame too.
        auto* bundle = static_cast<AssetBundleCreateRequest&>(r).GetAssetBundle();
        auto assetReq = bundle->LoadAssetAsync("icons/Logo", AssetType::Texture2D);
        assetReq->AddCompletedListener([&](AssetRequest&) { order.push_back("asset"); });
    });
    // Nothing happens between the call and the next frame, although the read may already be under
    // way.
    EXPECT_FALSE(req->IsDone());
    EXPECT_EQ(req->Progress(), 0.0f);
    EXPECT_EQ(AssetLoadQueue::PendingCount(), 1u);
    // This frame completes the bundle and runs its listener, which queues the asset load. The list
    // therefore holds only "bundle" until the second step.
    rt.Step();
    EXPECT_TRUE(req->IsDone());
    EXPECT_EQ(req->Progress(), 1.0f);
    ASSERT_NE(req->GetAssetBundle(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"bundle"}));
    rt.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"bundle", "asset"}));
    EXPECT_EQ(AssetLoadQueue::PendingCount(), 0u);
}

TEST_F(AssetBundleTest, WithoutBlockingALoadFinishesWithinBoundedFrames) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    Runtime rt(enginetest::FixedClock());
    auto req = AssetBundle::LoadFromFileAsync(a.string());
    // Counts across both loops, so the second limit of 40000 leaves at least 20000 frames for
    // loading the assets. The limits turn a load that never finishes into a failed assertion and
    // not a hang.
    int frames = 0;
    // Bounded: each frame yields to the worker briefly until the read is in.
    while (!req->IsDone() && frames < 20000) {
        rt.Step();
        ++frames;
        if (!req->IsDone()) std::this_thread::yield();
    }
    ASSERT_TRUE(req->IsDone());
    EXPECT_GE(frames, 1);
    ASSERT_NE(req->GetAssetBundle(), nullptr);

    AssetBundle* b = req->GetAssetBundle();
    auto all = b->LoadAllAssetsAsync();
    while (!all->IsDone() && frames < 40000) {
        rt.Step();
        ++frames;
    }
    ASSERT_TRUE(all->IsDone());
    // The list follows the sorted names: Panel, atlas, blob, button, click, greeting. Index 5 used
    // below is therefore "greeting", and adding an asset to FullBundle could shift it.
    EXPECT_EQ(all->GetAllAssets().size(), 8u);
    // Assets loaded asynchronously are the bundle's own: a synchronous load answers them.
    EXPECT_EQ(b->LoadAsset("greeting"), all->GetAllAssets()[5]);
}

TEST_F(AssetBundleTest, AnAsynchronousAssetLoadAnswersTheObjectLoadedMeanwhile) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(a.string());
    auto req = b->LoadAssetAsync("click");
    // Overtakes the queued load of the same asset. When the queue gets to it, the request must
    // answer this object and not create a duplicate, hence the count of one below.
    Asset* sync = b->LoadAsset("click");
    AssetLoadQueue::CompleteAll();
    EXPECT_EQ(req->GetAsset(), sync);
    EXPECT_EQ(b->LoadedAssetCount(), 1u);

    // Missing names and wrong types complete without an asset.
    auto missing = b->LoadAssetAsync("nope");
    // The asset exists and is already loaded, but as audio; the request still completes, with
    // null.
    auto wrong = b->LoadAssetAsync("click", AssetType::Mesh);
    AssetLoadQueue::CompleteAll();
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetAsset(), nullptr);
    EXPECT_EQ(wrong->GetAsset(), nullptr);
}

TEST_F(AssetBundleTest, UnloadingTheBundleUnderAPendingAssetLoadLeavesItEmpty) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    AssetBundle* b = AssetBundle::LoadFromFile(a.string());
    auto req = b->LoadAssetAsync("icons/Logo");
    // The request outlives its bundle. When it completes it has to notice that the bundle is gone
    // and report so, not reach into the destroyed object.
    b->Unload(true);
    AssetLoadQueue::CompleteAll();
    EXPECT_TRUE(req->IsDone());
    EXPECT_EQ(req->GetAsset(), nullptr);
    EXPECT_NE(req->Error().find("was unloaded"), std::string::npos);
}

TEST_F(AssetBundleTest, ASynchronousLoadOverAPendingOneWinsAndTheRequestEndsEmpty) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    auto req = AssetBundle::LoadFromFileAsync(a.string());
    // A pending request doesn't count as a loaded bundle, so this load is not refused. The request
    // loses the race and must not create a second bundle for the same file.
    AssetBundle* sync = AssetBundle::LoadFromFile(a.string());
    ASSERT_NE(sync, nullptr);
    // The superseded request can be given up quietly.
    req->Cancel();
    // Installed after Cancel, so the empty error list covers the moment the cancelled request
    // comes to its end.
    LogCapture log;
    AssetLoadQueue::CompleteAll();
    EXPECT_TRUE(req->IsDone());
    EXPECT_EQ(req->GetAssetBundle(), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(AssetBundle::LoadedCount(), 1u);
}

TEST_F(AssetBundleTest, AHeldRequestWaitsAtNinetyPercent) {
    const auto a = WriteBundle("a.bundle", FullBundle());
    auto req = AssetBundle::LoadFromFileAsync(a.string());
    // Holds the request short of completion, whatever the state of its read.
    req->SetAllowCompletion(false);
    // The answer is false because the held request is still pending, so CompleteAll gives up and
    // doesn't wait for it.
    EXPECT_FALSE(AssetLoadQueue::CompleteAll(5));
    // Its work is done (the read is in) but it does not complete.
    AssetLoadQueue::SetBlocking(true);
    AssetLoadQueue::Pump();
    EXPECT_FALSE(req->IsDone());
    // 0.9 is as far as a held request gets; the rest is added on completion.
    EXPECT_FLOAT_EQ(req->Progress(), 0.9f);
    req->SetAllowCompletion(true);
    // Lifting the hold completes nothing by itself; the next pump does.
    AssetLoadQueue::Pump();
    EXPECT_TRUE(req->IsDone());
    EXPECT_NE(req->GetAssetBundle(), nullptr);
}

TEST_F(AssetBundleTest, MaterialsFindTexturesInOtherLoadedBundles) {
    BundleWriter tex("tex.bundle");
    tex.Add("stone", "texture", bundletest::Png(2, 2));
    BundleWriter mats("mats.bundle");
    // "stone" lives in the other bundle and "ghost" is in neither, so one load covers both
    // outcomes.
    mats.Add("wall", "material",
             std::string_view(R"({"textures":{"_MainTex":"stone","_Detail":"ghost"}})"));
    AssetBundle* t = AssetBundle::LoadFromFile(WriteBundle("tex.bundle", tex).string());
    AssetBundle* m = AssetBundle::LoadFromFile(WriteBundle("mats.bundle", mats).string());
    LogCapture log;
    auto* wall = m->LoadAsset<Material>("wall");
    // A texture that can't be found costs a warning and a null slot, not the whole material.
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->mainTexture(), t->LoadAsset<Texture2D>("stone"));
    EXPECT_EQ(wall->GetTexture("_Detail"), nullptr);
    // The name asked for is kept although nothing was found, so the missing texture can still be
    // identified.
    EXPECT_EQ(wall->TextureReference("_Detail"), "ghost");
    ASSERT_EQ(log.Messages(LogType::Warning).size(), 1u);
    EXPECT_NE(log.Messages(LogType::Warning)[0].find("texture 'ghost' of _Detail not found"),
              std::string::npos);
    // Unloading the texture's bundle leaves the material with a null texture, not a dangling one.
    t->Unload(true);
    EXPECT_EQ(wall->mainTexture(), nullptr);
}

class BundleSceneTest : public BundleFixture {};

TEST_F(BundleSceneTest, ScenesOfLoadedBundlesLoadByName) {
    BundleWriter w("scenes/assetbundle/battle.scene.bundle");
    w.Add("Battle", "scene",
          std::string_view(R"({"objects":[{"name":"Arena","children":[{"name":"Gate"}]}]})"));
    const auto path = WriteBundle("battle.scene.bundle", w);
    Runtime rt(enginetest::FixedClock());
    AssetBundle* b = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(b, nullptr);
    // A bundle that holds a scene lists it under scene paths, while the list of asset names stays
    // empty.
    EXPECT_TRUE(b->IsStreamedSceneAssetBundle());
    EXPECT_EQ(b->GetAllScenePaths(), (std::vector<std::string>{"Battle"}));
    EXPECT_TRUE(b->GetAllAssetNames().empty());
    // A scene is not an asset of any type but its own.
    LogCapture quiet;
    EXPECT_EQ(b->LoadAsset("Battle"), nullptr);
    EXPECT_TRUE(quiet.Lines().empty());
    // The untyped lookup above gives null without a log line; asking for the scene type by name
    // finds it.
    EXPECT_NE(b->LoadAsset<SceneAsset>("Battle"), nullptr);

    // The scene manager finds the scene by name because its bundle is loaded; the bundle itself
    // isn't passed in.
    Scene& s = rt.Scenes().LoadScene("Battle");
    EXPECT_EQ(s.Name(), "Battle");
    EXPECT_NE(rt.Scenes().FindObject("Arena/Gate"), nullptr);

    // Differs in case from the stored "Battle", so finding scenes by name ignores case.
    auto op = rt.Scenes().LoadSceneAsync("battle", LoadSceneMode::Additive);
    // Capped at ten frames so that a load that never finishes fails the next check and doesn't
    // loop forever.
    for (int i = 0; i < 10 && !op->IsDone(); ++i) rt.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_NE(rt.Scenes().GetSceneByName("battle"), nullptr);

    // Takes the scene's source away, so the load below ends in an error line even though the same
    // name worked before.
    b->Unload(true);
    LogCapture log;
    rt.Scenes().LoadScene("Battle");
    EXPECT_TRUE(AnyLineHas(log.Errors(), "no scene source has it"));
}

TEST_F(BundleSceneTest, ASceneWithAnUnknownComponentIsOneLineNamingTheBundleFile) {
    BundleWriter w("scenes/assetbundle/bad.scene.bundle");
    w.Add("Bad", "scene",
          std::string_view(R"({"objects":[{"name":"X","components":[{"type":"NoSuchThing"}]}]})"));
    const auto path = WriteBundle("bad.scene.bundle", w);
    Runtime rt(enginetest::FixedClock());
    ASSERT_NE(AssetBundle::LoadFromFile(path.string()), nullptr);
    LogCapture log;
    Scene& s = rt.Scenes().LoadScene("Bad");
    // A scene comes back under the requested name even though its contents were refused. Its
    // object X is not created, not even without the unknown component.
    EXPECT_EQ(s.Name(), "Bad");
    EXPECT_EQ(rt.Scenes().FindObject("X"), nullptr);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // The entry is named after the asset with the extension .json, and the path before it tells
    // which bundle file to look in.
    EXPECT_NE(errors[0].find(path.string() + "!assets/Bad.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("NoSuchThing"), std::string::npos) << errors[0];
}

TEST_F(BundleSceneTest, PackageFormsOfAPathLoadThroughTheApp) {
    BundleWriter w("ui/common.bundle");
    w.Add("greeting", "text", std::string_view("from the package"));
    // The place below the package matters: the path after the "!" is resolved from the package
    // directory, so assets/data/ui must match the string built below.
    auto s = w.Write(dir_ / "pkg" / "assets" / "data" / "ui" / "common.bundle");
    ASSERT_TRUE(s) << s.Error();
    AppOptions o;
    o.packagePath = dir_ / "pkg";
    o.home = dir_ / "home";
    o.logToFile = false;
    App app(o);
    // The package form of the path: the app's data path, then "!", then the entry inside the
    // package.
    const std::string bang = app.DataPath() + "!assets/data/ui/common.bundle";
    AssetBundle* b = AssetBundle::LoadFromFile(bang);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset<TextAsset>("greeting")->Text(), "from the package");
    // The plain file below the package is the same file.
    LogCapture log;
    EXPECT_EQ(AssetBundle::LoadFromFile(app.StreamingAssetsPath() + "/data/ui/common.bundle"),
              nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
    // Has to come before the queued load, which would otherwise be refused because the file is
    // already loaded.
    b->Unload(true);
    auto req = AssetBundle::LoadFromFileAsync(bang);
    AssetLoadQueue::CompleteAll();
    ASSERT_NE(req->GetAssetBundle(), nullptr);
}

}  // namespace

namespace {

using namespace engine;

// A routine that loads a bundle and then one of its assets, as the shell's loaders do.
Routine LoadInRoutine(std::string path, std::vector<std::int64_t>& frames, Handle<TextAsset>& out) {
    // The path is taken by value, so the routine keeps its own copy while suspended. frames and
    // out refer to the caller's variables, which must live until the routine has finished.
    auto bundleReq = AssetBundle::LoadFromFileAsync(path);
    co_await bundleReq;
    frames.push_back(Time::FrameCount());
    // Relies on the first request having succeeded: its bundle is used without a check.
    auto assetReq = bundleReq->GetAssetBundle()->LoadAssetAsync("greeting");
    co_await assetReq;
    frames.push_back(Time::FrameCount());
    out = dynamic_cast<TextAsset*>(assetReq->GetAsset());
}

// Adds nothing of its own; it is only a component type to attach to the object so that the routine
// has something to run on.
class RoutineHost : public Behaviour {};

TEST_F(AssetBundleTest, RoutinesWaitOnRequestsAndResumeOnceTheyAreDone) {
    const auto path = WriteBundle("common.bundle", FullBundle());
    Runtime rt(enginetest::FixedClock());
    // Without blocking the reads could take any number of frames, and the exact frame numbers
    // below wouldn't hold.
    AssetLoadQueue::SetBlocking(true);
    auto* host = SceneObject::Create("host")->AddComponent<RoutineHost>();
    rt.Step();
    std::vector<std::int64_t> frames;
    Handle<TextAsset> text;
    const std::int64_t start = Time::FrameCount();
    host->StartRoutine(LoadInRoutine(path.string(), frames, text));
    // Stops as soon as the routine has set the handle, or after ten frames if it never does.
    for (int i = 0; i < 10 && !text; ++i) rt.Step();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hello");
    // Each request completes at the next frame start and the routine sees it that frame.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{start + 1, start + 2}));
}

}  // namespace
