// Whole-program behaviour of the application core: script timers fire in the frames their
// interval gives, events from a worker thread reach the scripts on the main thread by the next
// frame, archive extraction refuses entries that would leave the target, a script failing in
// every frame neither stops the loop nor floods the log nor grows, and the demo shows its job.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/zip_writer.h"
#include "e2e/e2e_package.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Count;
using e2e::RanAllFrames;
using e2e::ScriptPackage;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;

// Every match of `pattern` in `text`, as the capture groups of each match.
std::vector<std::smatch> Matches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return {std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()};
}

int FirstInt(const std::string& text, const std::string& pattern) {
    auto found = Matches(text, pattern);
    if (found.empty()) throw std::runtime_error("no match for " + pattern + " in:\n" + text);
    return std::stoi(found.front()[1].str());
}

struct ZipEntry {
    enum Kind { File, Directory, Symlink } kind;
    std::string name;
    std::string data;  // the link target for a symbolic link
};

void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    auto zip = base::ZipWriter::Create(path);
    ASSERT_TRUE(zip.IsOk()) << zip.Error();
    for (const ZipEntry& e : entries) {
        const base::Status s = e.kind == ZipEntry::Directory ? zip->AddDirectory(e.name)
                               : e.kind == ZipEntry::Symlink ? zip->AddSymlink(e.name, e.data)
                                                             : zip->AddBytes(e.name, e.data);
        ASSERT_TRUE(s.IsOk()) << e.name << ": " << s.Error();
    }
    const base::Status closed = zip->Close();
    ASSERT_TRUE(closed.IsOk()) << closed.Error();
}

// Reads a whole file into a Lua string; `path` is spliced in as a long-bracket literal.
std::string LuaReadFile(const fs::path& path) {
    return "(function() local f = assert(io.open([==[" + path.string() +
           "]==], 'rb')); local s = f:read('*a'); f:close(); return s end)()";
}

TEST(CoreBehaviourE2eTest, ScriptTimersFireInTheFramesTheirIntervalAndRepeatCountGive) {
    struct Case {
        const char* name;
        const char* interval;  // seconds, kept off the 0.02 s frame grid
        int framesPerFiring;   // frames of 0.02 s until the interval has passed
        int repeat;            // 0: without end
    };
    const std::vector<Case> cases = {
        {"every", "0", 1, 4},    {"short", "0.05", 3, 3},    {"tenth", "0.099", 5, 3},
        {"half", "0.49", 25, 2}, {"endless", "0.19", 10, 0},
    };
    std::string table;
    for (const Case& c : cases)
        table += "{ name = '" + std::string(c.name) + "', interval = " + c.interval +
                 ", rep = " + std::to_string(c.repeat) + " },\n";

    ScriptPackage package("brakmor-e2e-timer");
    package.Script("Main.lua", "local cases = {\n" + table + R"(}
        Main = function()
            local timers = LuaHelper.GetTimerManager()
            print("created at frame " .. Time.frameCount)
            for _, c in ipairs(cases) do
                timers:SetInterval(function()
                    print("timer " .. c.name .. " fired in frame " .. Time.frameCount)
                end, c.interval, c.rep)
            end
        end
    )");
    const int frames = 80;
    ProcessResult r = package.Run(frames);
    ASSERT_TRUE(RanAllFrames(r, frames)) << r.err;
    const int created = FirstInt(r.out, R"(created at frame (\d+))");
    ASSERT_LT(created + 50, frames) << "the start-up took too many frames for the cases";

    for (const Case& c : cases) {
        std::vector<int> expected;
        for (int k = 1; c.repeat == 0 || k <= c.repeat; ++k) {
            const int frame = created + k * c.framesPerFiring;
            if (frame > frames) break;
            expected.push_back(frame);
        }
        std::vector<int> fired;
        for (const auto& m :
             Matches(r.out, "timer " + std::string(c.name) + R"( fired in frame (\d+))"))
            fired.push_back(std::stoi(m[1].str()));
        EXPECT_EQ(fired, expected) << c.name << " (created in frame " << created << ")";
    }
    EXPECT_EQ(r.err.find("[X]"), std::string::npos) << r.err;
}

TEST(CoreBehaviourE2eTest,
     EventsFromAWorkerThreadReachTheScriptsOnTheMainThreadInOrderByTheNextFrame) {
    ScriptPackage package("brakmor-e2e-worker");
    // Three entries, one a directory: the worker reports progress 1/3, 2/3 and 1.
    WriteZip(package.Dir() / "three.zip", {{ZipEntry::File, "a.txt", "first"},
                                           {ZipEntry::Directory, "dir/", ""},
                                           {ZipEntry::File, "dir/b.txt", "second"}});
    package.Script("Main.lua", R"(
        EVTM = {}
        function EVTM.dispatch(key, param)
            if key == "UNZIP_PROGRESS" then
                print(string.format("event %.4f in frame %d started=%s main=%s", param, Time.frameCount,
                    tostring(started == true), tostring(LuaHelper.GetEventManager().IsMainThread)))
            end
        end
        Main = function()
            coroutine.start(function()
                local zip = )" + LuaReadFile(package.Dir() / "three.zip") +
                                   R"(
                print("job started in frame " .. Time.frameCount)
                local job = LuaUnzipHelper.StartUnzipThreadJob(zip, Application.persistentDataPath .. "/unzipped",
                    function(p) print(string.format("callback %.4f in frame %d", p, Time.frameCount)) end)
                started = true
                while job:KeepWaiting() do coroutine.step() end
                print("job done in frame " .. Time.frameCount .. " result " .. tostring(job.Current))
            end)
        end
    )");
    // Far more frames than a three-entry extraction needs, so a busy machine still finishes.
    const int frames = 3000;
    ProcessResult r = package.Run(frames);
    ASSERT_TRUE(RanAllFrames(r, frames)) << r.err;
    const int startFrame = FirstInt(r.out, R"(job started in frame (\d+))");
    const int doneFrame = FirstInt(r.out, R"(job done in frame (\d+) result true)");
    EXPECT_GE(doneFrame, startFrame);

    // The worker's dispatches are queued: none is seen before the job was handed back, each
    // is delivered on the main thread, in the order dispatched, and the last one no later
    // than the frame after the one in which the job was seen finished.
    const auto events = Matches(r.out, R"(event (\S+) in frame (\d+) started=(\w+) main=(\w+))");
    ASSERT_EQ(events.size(), 3u) << r.out;
    const char* progress[] = {"0.3333", "0.6667", "1.0000"};
    int previous = startFrame;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int frame = std::stoi(events[i][2].str());
        EXPECT_EQ(events[i][1].str(), progress[i]) << r.out;
        EXPECT_EQ(events[i][3].str(), "true") << "delivered inside the start call:\n" << r.out;
        EXPECT_EQ(events[i][4].str(), "true") << r.out;
        EXPECT_GE(frame, previous) << r.out;
        EXPECT_LE(frame, doneFrame + 1) << r.out;
        previous = frame;
    }
    // The progress callback goes through the main-thread action queue with the same guarantees.
    const auto callbacks = Matches(r.out, R"(callback (\S+) in frame (\d+))");
    ASSERT_EQ(callbacks.size(), 3u) << r.out;
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        EXPECT_EQ(callbacks[i][1].str(), progress[i]) << r.out;
        EXPECT_GE(std::stoi(callbacks[i][2].str()), startFrame) << r.out;
        EXPECT_LE(std::stoi(callbacks[i][2].str()), doneFrame + 1) << r.out;
    }
    EXPECT_EQ(ReadFile(package.PersistentData() / "unzipped" / "dir" / "b.txt"), "second");
}

TEST(CoreBehaviourE2eTest, AnArchiveEntryThatWouldLeaveTheTargetIsRefusedAndNothingIsWritten) {
    ScriptPackage package("brakmor-e2e-unzip");
    const std::string absolute = (package.Dir() / "abs-escape.txt").string();
    struct Case {
        const char* name;
        ZipEntry bad;
    };
    const std::vector<Case> cases = {
        {"parent", {ZipEntry::File, "../escape.txt", "out"}},
        {"inner", {ZipEntry::File, "inner/../../escape.txt", "out"}},
        {"absolute", {ZipEntry::File, absolute, "out"}},
        {"backslash", {ZipEntry::File, "..\\escape.txt", "out"}},
        {"symlink", {ZipEntry::Symlink, "escape.txt", "/etc/passwd"}},
    };
    std::string calls;
    for (const Case& c : cases) {
        const fs::path zip = package.Dir() / (std::string(c.name) + ".zip");
        // A harmless entry first: the names are all checked before anything is written.
        WriteZip(zip, {{ZipEntry::File, "first.txt", "harmless"}, c.bad});
        calls += "check('" + std::string(c.name) + "', " + LuaReadFile(zip) + ")\n";
    }
    package.Script("Main.lua", R"(
        local function check(name, zip)
            local ok = LuaUnzipHelper.StartUnzipJobSync(zip, Application.persistentDataPath .. "/unzip/" .. name)
            print("case " .. name .. " result " .. tostring(ok))
        end
        Main = function()
    )" + calls + R"(
        end
    )");
    const int frames = 10;
    ProcessResult r = package.Run(frames);
    ASSERT_TRUE(RanAllFrames(r, frames)) << r.err;

    for (const Case& c : cases) {
        EXPECT_NE(r.out.find("case " + std::string(c.name) + " result false"), std::string::npos)
            << c.name << ":\n"
            << r.out;
        bool named = false;
        for (const auto& line : Matches(r.err, R"(\[E\] unzip error [^\n]*)"))
            named = named || line.str().find("\"" + c.bad.name + "\"") != std::string::npos;
        EXPECT_TRUE(named) << c.name << ": no \"unzip error \" line naming " << c.bad.name << ":\n"
                           << r.err;
        EXPECT_FALSE(fs::exists(package.PersistentData() / "unzip" / c.name / "first.txt"))
            << c.name;
    }
    // Nothing named like an escaped entry exists anywhere in the scratch tree.
    for (const auto& entry : fs::recursive_directory_iterator(package.Dir())) {
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(file.find("escape") == std::string::npos || entry.path().extension() == ".zip")
            << "written: " << entry.path();
    }
    EXPECT_FALSE(fs::exists(absolute));
}

TEST(CoreBehaviourE2eTest, AScriptFailingInEveryFrameKeepsTheLoopFoldsTheLogAndDoesNotGrow) {
    ScriptPackage package("brakmor-e2e-throw");
    const int frames = 2000;
    package.Script("Main.lua", R"lua(
        local function rssKb()
            local f = io.open("/proc/self/status")
            if not f then return -1 end
            local text = f:read("*a")
            f:close()
            return tonumber(text:match("VmRSS:%s*(%d+)")) or -1
        end
        Failing = { new = function() return { __cname = "Failing", process = function(self)
            calls = (calls or 0) + 1
            local frame = Time.frameCount
            if frame == 100 or frame == )lua" +
                                   std::to_string(frames) + R"lua( then
                collectgarbage("collect")
                print(string.format("frame %d calls %d lua %.1f rss %d", frame, calls, collectgarbage("count"), rssKb()))
            end
            error("thrown in every frame")
        end } end }
        Main = function() LuaHelper.GetGameManager():ChangeState("Failing") end
    )lua");
    ProcessResult r = package.Run(frames);
    ASSERT_TRUE(RanAllFrames(r, frames)) << r.err.substr(0, 4000);

    const auto samples = Matches(r.out, R"(frame (\d+) calls (\d+) lua ([0-9.]+) rss (-?\d+))");
    ASSERT_EQ(samples.size(), 2u) << r.out;
    const int calls = std::stoi(samples[1][2].str());
    const double luaEarly = std::stod(samples[0][3].str()),
                 luaLate = std::stod(samples[1][3].str());
    // What one frame's error could leave behind (a message, a traceback, a reference), 1900
    // times over, is far beyond these bounds.
    EXPECT_LT(luaLate - luaEarly, 64.0) << r.out;
    const long rssEarly = std::stol(samples[0][4].str()), rssLate = std::stol(samples[1][4].str());
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident size grows there anyway.
    if (rssEarly > 0 && rssLate > 0) {
        EXPECT_LT(rssLate - rssEarly, 4096) << r.out;
    }
#else
    (void)rssEarly;
    (void)rssLate;
#endif

    // The console and the log file show the error once with its traceback; the repeats are
    // folded into lines counting them (the crash logger's upload lines may come in between,
    // after which the error is shown once more, without its traceback). Every call is
    // accounted for.
    const std::string fileLog = ReadFile(package.Home() / "logs" / "brakmor.log");
    for (const std::string* log : {static_cast<const std::string*>(&r.err), &fileLog}) {
        EXPECT_EQ(Count(*log, "stack traceback"), 1u) << log->substr(0, 4000);
        const std::size_t shown = Count(*log, "thrown in every frame");
        EXPECT_LE(shown, 8u) << log->substr(0, 4000);
        long folded = 0;
        for (const auto& m : Matches(*log, R"(thrown in every frame \(repeated (\d+) times?\))"))
            folded += std::stol(m[1].str());
        const auto summaries = Matches(*log, R"(thrown in every frame \(repeated)");
        EXPECT_EQ(static_cast<long>(shown - summaries.size()) + folded, calls)
            << log->substr(0, 4000);
    }
}

TEST(CoreBehaviourE2eTest, TheDemoShowsEverythingThenQuitsByItself) {
    const std::string script = std::string(BRAKMOR_SOURCE_DIR) + "/scripts/demo.sh";
    // A home of its own: the build tree's demo home belongs to whoever runs make demo.
    testsupport::TempDir dir;
    ProcessResult r = RunProcess({"bash", script, BRAKMOR_BINARY_DIR},
                                 {{"BRAKMOR_DEMO_HOME", (dir / "home").string()}},
                                 std::chrono::milliseconds(100000));
    ASSERT_TRUE(r.Exited(0)) << r.err;
    const std::string log = r.out + r.err;
    // The demo ends the run itself once it has shown everything, well before the frame cap.
    const int frames = FirstInt(log, R"(brakmor quit after (\d+) frames)");
    const int jobFrames =
        FirstInt(log, R"(demo: thread job finished after (\d+) frames: success = true)");
    EXPECT_LT(jobFrames, frames);
    EXPECT_LT(frames, 20000);
    EXPECT_NE(log.find("demo: all shown, quitting"), std::string::npos) << log;
    // What the routine does after the job, a second of game time later, is shown too.
    EXPECT_NE(log.find("demo: readme.txt says: Brakmor demo archive"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: ProcDemo began with 'switched by the routine'"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("[X]"), std::string::npos) << log;
}

}  // namespace
