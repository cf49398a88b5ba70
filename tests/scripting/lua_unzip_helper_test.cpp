/*
 * Checks that zip archives are unpacked into a release folder, and that bad ones are refused with
 * an error in the log. Archives are built in memory by Zip and extracted through the synchronous
 * call, the two job variants or the Lua binding, and Tree then lists what reached the disk. The
 * fixture gathers progress from two channels, the callback into progress and the UNZIP_PROGRESS
 * event into events, so tests can compare them. Job tests must wait for the worker threads and
 * then run a frame before they look at results, because delivery takes place on the main thread.
 */
#include "scripting/lua_unzip_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/zip_writer.h"
#include "core/event_def.h"
#include "core/events_test_env.h"
#include "core/thread_job_lua.h"
#include "engine/app.h"
#include "engine/engine_test_util.h"
#include "scripting/lua_unzip_helper_lua.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using eventstest::ManagerEnv;
using shell::LuaUnzipHelper;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The meaning of data depends on kind: file contents for File, the link target for Link, and
// unused for Dir.
struct Entry {
    enum Kind { File, Dir, Link } kind = File;
    std::string name;
    std::string data;
};

// Entries are added in the given order and under the names as given. The refusal tests need names
// such as "../x" to reach the archive unchanged, so the writer has to accept them.
base::Bytes Zip(const std::vector<Entry>& entries) {
    auto w = base::ZipWriter::CreateInMemory();
    EXPECT_TRUE(w.IsOk());
    for (const auto& e : entries) {
        base::Status s = e.kind == Entry::Dir    ? w->AddDirectory(e.name)
                         : e.kind == Entry::Link ? w->AddSymlink(e.name, e.data)
                                                 : w->AddBytes(e.name, e.data);
        EXPECT_TRUE(s.IsOk()) << e.name << ": " << s.Error();
    }
    auto bytes = w->CloseToBytes();
    EXPECT_TRUE(bytes.IsOk()) << bytes.Error();
    // EXPECT does not stop a helper, so a failed close yields empty bytes rather than reading a
    // value that is not there.
    return bytes.IsOk() ? std::move(bytes).Value() : base::Bytes{};
}

// Paths are relative to root with forward slashes, and directories end in "/". A missing root
// gives the same empty list as an empty one, so a test that cares about the difference has to
// check the folder itself.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).generic_string() +
                      (e.is_directory() ? "/" : ""));
    // Directory iteration has no guaranteed order; sorting lets tests compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

class LuaUnzipHelperTest : public ::testing::Test {
  protected:
    LuaUnzipHelperTest() {
        env.Frames(1);
        // The handler stores into a member through this. The constructor body runs after all
        // members are built, so events already exists. The payload has to be a number, since the
        // result of AsNumber is dereferenced unchecked.
        env.events->RegisterEvent(
            shell::EventDef::UNZIP_PROGRESS,
            [this](const shell::ScriptValue& p) { events.push_back(*p.AsNumber()); });
    }

    bool Sync(const base::Bytes& zip, const fs::path& where) {
        return LuaUnzipHelper::StartUnzipJobSync(zip, where.string(),
                                                 [this](double p) { progress.push_back(p); });
    }
    // Matches any part of any error the fixture's capture holds, so a message from an earlier step
    // of the same test counts as well.
    bool ErrorLogged(const std::string& part) const {
        for (const auto& m : log.Messages(engine::LogType::Error))
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // Runs frames until the job finished and one more, so the main-thread queues are drained.
    void FinishJob(const std::shared_ptr<shell::ThreadJob>& job) {
        // The wait comes first so that everything the worker posts is queued before the frame that
        // delivers it. In the other order a late post would stay undelivered and the job could
        // still be waiting.
        env.threads->WaitIdle();
        env.Frames(1);
        EXPECT_FALSE(job->KeepWaiting());
    }

    ManagerEnv env;
    TempDir tmp;
    enginetest::LogCapture log;
    std::vector<double> progress;
    std::vector<double> events;
};

TEST_F(LuaUnzipHelperTest, ExtractsFilesSkipsDirectoriesAndReportsEachEntry) {
    const auto zip = Zip({{Entry::File, "a.txt", "alpha"},
                          {Entry::Dir, "sub/", ""},
                          {Entry::File, "sub/deep/b.bin", "beta"}});
    const fs::path out = tmp / "release";
    ASSERT_TRUE(Sync(zip, out));
    // Progress is entries done divided by entries in total, and the directory entry counts: 1/3,
    // 2/3, 3/3.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    // No frame has run since the call, so the synchronous path has to raise its events before it
    // returns.
    EXPECT_EQ(events, progress);
    EXPECT_EQ(Tree(out),
              (std::vector<std::string>{"a.txt", "sub/", "sub/deep/", "sub/deep/b.bin"}));
    EXPECT_EQ(ReadFile(out / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(out / "sub/deep/b.bin"), "beta");
}

TEST_F(LuaUnzipHelperTest, AnExistingFileIsReplaced) {
    // The old text is longer on purpose: writing over it without truncating would leave "new and
    // longer".
    WriteFile(tmp / "r/a.txt", "old and longer");
    ASSERT_TRUE(Sync(Zip({{Entry::File, "a.txt", "new"}}), tmp / "r"));
    EXPECT_EQ(ReadFile(tmp / "r/a.txt"), "new");
}

// With no entries there is no step to report, yet the call succeeds and still creates the release
// folder.
TEST_F(LuaUnzipHelperTest, AnEmptyArchiveSucceedsWithoutProgress) {
    ASSERT_TRUE(Sync(Zip({}), tmp / "empty"));
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(fs::is_directory(tmp / "empty"));
}

TEST_F(LuaUnzipHelperTest, ACorruptArchiveFailsAndWritesNothing) {
    auto zip = Zip({{Entry::File, "a.txt", std::string(5000, 'x')}});
    struct Case {
        const char* what;
        base::Bytes bytes;
    };
    // A zip keeps its central directory at the end, so cutting off the second half removes the
    // index and leaves only the start of the entry data.
    base::Bytes truncated(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(zip.size() / 2));
    const std::vector<Case> cases = {
        {"not a zip", base::ToBytes("this is not an archive at all")},
        {"truncated", truncated},
        {"empty input", {}},
    };
    for (const auto& c : cases) {
        const fs::path out = tmp / c.what;
        EXPECT_FALSE(Sync(c.bytes, out)) << c.what;
        EXPECT_TRUE(Tree(out).empty()) << c.what;
    }
    EXPECT_TRUE(ErrorLogged("unzip error "));
    EXPECT_TRUE(progress.empty());
}

// Backslashes must count as separators and a drive prefix as absolute, whatever the platform. For
// "a/../../x" the path enters a, returns to the release folder and then climbs out of it, so
// looking at the first component alone would miss it.
TEST_F(LuaUnzipHelperTest, EntriesThatCouldLeaveTheReleasePathAreRefused) {
    const std::vector<Entry> refused = {
        {Entry::File, "../x", "escape"},
        {Entry::File, "/abs", "absolute"},
        {Entry::File, "C:\\x", "drive"},
        {Entry::File, "a/../../x", "inner dots"},
        {Entry::File, "..\\x", "backslash dots"},
        {Entry::File, "sub\\..\\..\\x", "backslash escape"},
        {Entry::Dir, "../d/", ""},
        {Entry::Link, "link", "/etc/passwd"},
    };
    for (const auto& bad : refused) {
        SCOPED_TRACE(bad.name);
        // Each case has its own folder around the release path, so a file that escaped by one
        // level, such as "../x", would show up in the listing of box.
        TempDir box;
        const fs::path out = box / "release";
        // A harmless entry before the bad one is not written either.
        const auto zip = Zip({{Entry::File, "first.txt", "1"}, bad});
        // A new capture per case makes each refusal log its own error; the fixture's log would
        // also match those of earlier cases.
        enginetest::LogCapture caught;
        EXPECT_FALSE(Sync(zip, out));
        EXPECT_TRUE(Tree(out).empty());
        // The release folder itself is present, so it is created even for an archive that is then
        // refused.
        EXPECT_EQ(Tree(box.Path()), (std::vector<std::string>{"release/"}));
        bool named = false;
        // The error has to begin with "unzip error " (rfind at position 0 is a prefix test) and
        // quote the entry name exactly as stored, backslashes included.
        for (const auto& m : caught.Messages(engine::LogType::Error))
            named = named || (m.rfind("unzip error ", 0) == 0 &&
                              m.find("\"" + bad.name + "\"") != std::string::npos);
        EXPECT_TRUE(named);
    }
    EXPECT_TRUE(progress.empty());
}

TEST_F(LuaUnzipHelperTest, AnArchiveBeyondTheCapsIsRefusedBeforeAnythingIsWritten) {
    // 16 MiB of zeros in some 16 KiB: a bomb by the default ratio cap.
    auto bomb = base::ZipWriter::CreateInMemory();
    // Deflate is requested explicitly because the ratio cap needs data that really shrinks; the
    // same zeros stored uncompressed would have a ratio near 1.
    ASSERT_TRUE(
        bomb->AddBytes("zeros.bin", std::string(16u << 20, '\0'), base::ZipCompression::Deflate));
    EXPECT_FALSE(Sync(bomb->CloseToBytes().Value(), tmp / "bomb"));
    EXPECT_TRUE(ErrorLogged("maxUnzipRatio"));
    EXPECT_TRUE(Tree(tmp / "bomb").empty());

    // The deployment settings of the running app set the caps.
    WriteFile(tmp / "pkg/config/shell.json", R"({"maxUnzipEntries": 2})");
    fs::create_directories(tmp / "pkg/assets/data");
    engine::AppOptions options;
    options.packagePath = tmp / "pkg";
    options.home = tmp / "home";
    options.logToFile = false;
    // The App is built once its settings file and data folder are on disk, and it must stay alive
    // during the next Sync, which takes its limits from the running app.
    engine::App app(options);
    const auto three =
        Zip({{Entry::File, "a", "1"}, {Entry::File, "b", "2"}, {Entry::File, "c", "3"}});
    EXPECT_FALSE(Sync(three, tmp / "three"));
    EXPECT_TRUE(ErrorLogged("more than the limit of 2 (maxUnzipEntries)"));
    EXPECT_TRUE(Tree(tmp / "three").empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(LuaUnzipHelperTest, ALinkInsideTheReleasePathIsNotFollowed) {
    const fs::path out = tmp / "release";
    const fs::path outside = tmp / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, out / "link");
    // The name "link/evil.txt" has no dots and is relative, so a check of the text alone would
    // accept it. The extractor has to look at what is on disk to see that link leads elsewhere.
    EXPECT_FALSE(Sync(Zip({{Entry::File, "link/evil.txt", "x"}}), out));
    EXPECT_TRUE(Tree(outside).empty());
    EXPECT_TRUE(ErrorLogged("\"link/evil.txt\""));

    // A link at the target itself is replaced by a plain file; its target stays untouched.
    WriteFile(outside / "victim.txt", "keep");
    fs::create_symlink(outside / "victim.txt", out / "file.txt");
    ASSERT_TRUE(Sync(Zip({{Entry::File, "file.txt", "new"}}), out));
    EXPECT_FALSE(fs::is_symlink(out / "file.txt"));
    EXPECT_EQ(ReadFile(out / "file.txt"), "new");
    // Had the data been written through the link, this file would now read "new" and file.txt
    // would still be a link.
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "keep");
}

TEST_F(LuaUnzipHelperTest, TheThreadJobReportsOnTheMainThreadAndFinishesWithTheOutcome) {
    std::vector<std::thread::id> where;
    const auto zip = Zip({{Entry::File, "a", "1"}, {Entry::File, "b", "2"}});
    // The callback refers to locals of this test, so the job has to be finished, as FinishJob
    // ensures, before they go out of scope.
    auto job = LuaUnzipHelper::StartUnzipThreadJob(zip, (tmp / "t").string(), [&](double p) {
        progress.push_back(p);
        where.push_back(std::this_thread::get_id());
    });
    env.threads->WaitIdle();
    // Nothing reached the main thread yet: both queues deliver in the next frame.
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(events.empty());
    FinishJob(job);
    EXPECT_EQ(job->Current().AsBool(), true);
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(events, progress);
    for (auto id : where) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(ReadFile(tmp / "t/b"), "2");

    // An empty callback is allowed. Unlike StartUnzipJob, this variant does finish after a failure
    // and hands back false as its result. From the folder "u" the entry "../x" would land at tmp /
    // "x", which is why that path is checked.
    auto failed = LuaUnzipHelper::StartUnzipThreadJob(Zip({{Entry::File, "../x", "1"}}),
                                                      (tmp / "u").string(), {});
    FinishJob(failed);
    EXPECT_EQ(failed->Current().AsBool(), false);
    EXPECT_FALSE(fs::exists(tmp / "x"));
}

// Files directly in the release folder are removed, and so are both links, while the subfolder
// keep and its contents stay. A link has to be removed as a link, leaving its target in place.
TEST_F(LuaUnzipHelperTest, TheUnzipJobEmptiesTheReleasePathOfPlainFilesFirst) {
    const fs::path out = tmp / "release";
    WriteFile(out / "stale.txt", "old");
    WriteFile(out / "keep/inner.txt", "stays");
    WriteFile(tmp / "outside/target.txt", "not mine");
    fs::create_symlink(tmp / "outside/target.txt", out / "file-link");
    fs::create_directory_symlink(tmp / "outside", out / "dir-link");

    auto job = LuaUnzipHelper::StartUnzipJob(Zip({{Entry::File, "new/a.txt", "A"}}), out.string());
    FinishJob(job);
    // This job carries no outcome: Current is none rather than true, and neither the callback nor
    // the event reports progress.
    EXPECT_TRUE(job->Current().IsNone());
    EXPECT_EQ(Tree(out),
              (std::vector<std::string>{"keep/", "keep/inner.txt", "new/", "new/a.txt"}));
    EXPECT_EQ(ReadFile(tmp / "outside/target.txt"), "not mine");
    EXPECT_TRUE(ErrorLogged(out.string()));
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(LuaUnzipHelperTest, AFailedUnzipJobNeverFinishes) {
    auto job =
        LuaUnzipHelper::StartUnzipJob(Zip({{Entry::File, "/abs", "1"}}), (tmp / "r").string());
    // FinishJob cannot be used here because it expects the job to be done. The same wait and frame
    // are spelled out, after which the job must still be waiting.
    env.threads->WaitIdle();
    env.Frames(1);
    EXPECT_TRUE(job->KeepWaiting());
    EXPECT_TRUE(ErrorLogged("ThreadJob: unzip error "));
    EXPECT_TRUE(ErrorLogged("\"/abs\""));
}

TEST_F(LuaUnzipHelperTest, ScriptsExtractWithACallback) {
    bridge::LuaState lua;
    // The job type is registered as well, since the script receives a job object and reads its
    // Current.
    shell::RegisterThreadJobLua(lua);
    shell::RegisterLuaUnzipHelperLua(lua);
    const auto zip = Zip({{Entry::File, "s.txt", "script"}, {Entry::Dir, "d/", ""}});
    lua.Set("zip", zip);
    lua.Set("out", (tmp / "lua").string());
    lua.Set("bad", (tmp / "bad").string());
    // The threaded call adds 10 to its values, so both runs can share one list: two entries give
    // 0.5 and 1.0 from the first and 10.5 and 11.0 from the second. The failing call leaves the
    // callback out, which the binding has to accept.
    lua.DoString(R"(
        seen = {}
        ok = LuaUnzipHelper.StartUnzipJobSync(zip, out, function(p) seen[#seen + 1] = p end)
        failed = LuaUnzipHelper.StartUnzipJobSync("junk", bad)
        job = LuaUnzipHelper.StartUnzipThreadJob(zip, out .. "2", function(p) seen[#seen + 1] = 10 + p end)
    )");
    EXPECT_TRUE(lua.Get<bool>("ok"));
    EXPECT_FALSE(lua.Get<bool>("failed"));
    EXPECT_EQ(ReadFile(tmp / "lua/s.txt"), "script");
    auto job = lua.Get<std::shared_ptr<shell::ThreadJob>>("job");
    ASSERT_NE(job, nullptr);
    // The threaded callback enters the Lua state during the frame run here, on the thread that
    // owns the state, so seen is complete only after this call.
    FinishJob(job);
    EXPECT_EQ(lua.Get<std::vector<double>>("seen"), (std::vector<double>{0.5, 1.0, 10.5, 11.0}));
    lua.DoString("result = job.Current");
    EXPECT_TRUE(lua.Get<bool>("result"));
}

}  // namespace
