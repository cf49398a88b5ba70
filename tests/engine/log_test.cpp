/*
 * Checks how a logged message travels to its receivers: listeners get each message as it is, while
 * the console and the file fold runs of equal lines into a repeat count. The log is static state
 * shared by all tests, so the fixture redirects the console to a temporary file before each test
 * and restores the defaults after it. A typical test logs, flushes so that pending repeat counts
 * are written, then compares the text read back line by line. The later tests bind a main thread,
 * after which lines from other threads wait in a bounded queue until that thread delivers them.
 * Listeners capture locals of their test by reference, so each test removes its own before it
 * returns.
 */
#include "engine/log.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::LogType;
using testsupport::ReadFile;
using testsupport::TempDir;

// Splits on newlines and drops them. A newline at the very end adds no empty entry, and empty text
// gives an empty list, which the Off threshold case relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Points the console at a temporary file and puts the stream's global state back afterwards.
class LogTest : public ::testing::Test {
  protected:
    // Colour is forced off so that the expected lines hold no escape codes, and the level is set
    // so that every type of message reaches the console unless a test raises it.
    void SetUp() override {
        console_ = std::tmpfile();
        ASSERT_NE(console_, nullptr);
        Log::SetConsoleStream(console_);
        Log::SetConsoleColour(engine::ColourMode::Never);
        Log::SetConsoleLevel(LogLevel::Info);
    }
    // The order matters: what is pending is flushed while the stream is still open, and the log
    // lets go of the stream before fclose ends it. Otherwise the next message would be written to
    // a closed stream.
    void TearDown() override {
        Log::Flush();
        Log::CloseFile();
        Log::SetConsoleStream(nullptr);
        Log::SetConsoleColour(engine::ColourMode::Auto);
        Log::SetConsoleLevel(LogLevel::Info);
        std::fclose(console_);
    }
    // Reads all that was written so far, from the start. Call Log::Flush first, or a repeat count
    // still held by the log is absent from the result.
    std::string Console() {
        std::fflush(console_);
        std::rewind(console_);
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, console_)) > 0;) out.append(buf, n);
        // Back to the end, so that later log lines are appended. C also demands a repositioning
        // between reading from and writing to the same stream.
        std::fseek(console_, 0, SEEK_END);
        return out;
    }

    std::FILE* console_ = nullptr;
};

TEST_F(LogTest, ListenersSeeEveryMessageWithStackTraceAndType) {
    struct Seen {
        std::string message, stack;
        LogType type;
    };
    std::vector<Seen> seen;
    auto id = Log::AddListener([&](const std::string& m, const std::string& s, LogType t) {
        seen.push_back({m, s, t});
    });
    Log::Info("one");
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    Log::Exception("four", "at frame 1\nat frame 2");
    Log::Assert("five");
    // Seven messages are logged, but the last comes after the removal, so the listener sees six.
    Log::RemoveListener(id);
    Log::Info("after removal");

    ASSERT_EQ(seen.size(), 6u) << "repeats are folded only in the sinks";
    EXPECT_EQ(seen[0].message, "one");
    EXPECT_EQ(seen[1].message, "one");
    EXPECT_EQ(seen[1].type, LogType::Log);
    EXPECT_EQ(seen[2].type, LogType::Warning);
    EXPECT_EQ(seen[3].type, LogType::Error);
    EXPECT_EQ(seen[4].type, LogType::Exception);
    EXPECT_EQ(seen[4].stack, "at frame 1\nat frame 2");
    EXPECT_EQ(seen[5].type, LogType::Assert);
}

TEST_F(LogTest, ConsoleFoldsRunsOfIdenticalLines) {
    // The first tick is written at once and the other four are only counted, which gives one plain
    // line and "(repeated 4 times)" when the warning ends the run.
    for (int i = 0; i < 5; ++i) Log::Info("tick");
    Log::Warning("tick");  // same text, other type: a new run
    Log::Info("other");
    Log::Info("other");
    Log::Info("last");
    Log::Info("last");
    // No different line follows the run of "last" to end it, so its repeat count is written only
    // because of this flush.
    Log::Flush();
    EXPECT_EQ(Lines(Console()), (std::vector<std::string>{
                                    "[I] tick",
                                    "[I] tick (repeated 4 times)",
                                    "[W] tick",
                                    "[I] other",
                                    "[I] other (repeated 1 time)",
                                    "[I] last",
                                    "[I] last (repeated 1 time)",
                                }));
}

TEST_F(LogTest, StackTracesAreWrittenBelowTheMessageAndPartOfTheFoldKey) {
    // The trace ends in a newline here and not in the next call; neither leaves a blank line in
    // the output.
    Log::Exception("boom", "at a\nat b\n");
    // Same message and type but another trace, so it starts a new entry instead of counting as a
    // repeat.
    Log::Exception("boom", "at c");
    Log::Flush();
    EXPECT_EQ(Lines(Console()),
              (std::vector<std::string>{"[X] boom", "at a", "at b", "[X] boom", "at c"}));
}

TEST_F(LogTest, AStackTraceIsWrittenOnceAndLaterRepeatsSayItIsAbove) {
    TempDir dir;
    ASSERT_TRUE(Log::OpenFile(dir / "brakmor.log"));
    Log::Exception("boom", "at a\nat b");
    Log::Exception("boom", "at a\nat b");
    // Ends the run of "boom". The next "boom" therefore gets a line of its own, but as its trace
    // has been written before, the line only refers to it; the one after that is folded as usual.
    Log::Info("between");
    Log::Exception("boom", "at a\nat b");
    Log::Exception("boom", "at a\nat b");
    Log::Exception("boom", "at c");  // another trace is a new error
    Log::Flush();
    const std::vector<std::string> expected{"[X] boom",
                                            "at a",
                                            "at b",
                                            "[X] boom (repeated 1 time)",
                                            "[I] between",
                                            "[X] boom (stack trace as above)",
                                            "[X] boom (repeated 1 time)",
                                            "[X] boom",
                                            "at c"};
    EXPECT_EQ(Lines(Console()), expected);
    std::vector<std::string> file;
    // Cuts the time stamp so that the file can be compared with the console. "YYYY-MM-DD
    // HH:MM:SS.mmm " is 10 + 1 + 12 + 1 = 24 characters, with a dash at index 4. Trace lines such
    // as "at a" carry no stamp and are kept whole; the length test comes first so that index 4
    // exists.
    for (const std::string& line : Lines(ReadFile(dir / "brakmor.log")))
        file.push_back(line.size() > 24 && line[4] == '-' ? line.substr(24) : line);
    EXPECT_EQ(file, expected);
}

// One threshold with the lines the console should show for the same four messages. The file and
// the listener are expected to get all four in every row.
struct ThresholdCase {
    const char* name;
    LogLevel level;
    std::vector<std::string> expected;
};
using testsupport::PrintTo;

// Takes the parameter through WithParamInterface because TestWithParam would bring in
// ::testing::Test a second time, next to the one from LogTest.
class LogThresholdTest : public LogTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(LogThresholdTest, ConsoleShowsOnlyLevelsAtOrAboveTheThreshold) {
    TempDir dir;
    ASSERT_TRUE(Log::OpenFile(dir / "brakmor.log"));
    int heard = 0;
    auto id = Log::AddListener([&](const std::string&, const std::string&, LogType) { ++heard; });
    Log::SetConsoleLevel(GetParam().level);
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Exception("x");
    Log::RemoveListener(id);
    Log::Flush();
    EXPECT_EQ(Lines(Console()), GetParam().expected);
    EXPECT_EQ(heard, 4) << "listeners ignore the console threshold";
    EXPECT_EQ(Lines(ReadFile(dir / "brakmor.log")).size(), 4u) << "the file ignores it too";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogThresholdTest,
    ::testing::Values(ThresholdCase{"Info", LogLevel::Info, {"[I] i", "[W] w", "[E] e", "[X] x"}},
                      ThresholdCase{"Warning", LogLevel::Warning, {"[W] w", "[E] e", "[X] x"}},
                      ThresholdCase{"Error", LogLevel::Error, {"[E] e", "[X] x"}},
                      ThresholdCase{"Off", LogLevel::Off, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names are matched in lower case only, with "warn" as a second spelling of "warning". Anything
// else, the empty string included, gives no value instead of a default level.
TEST(LogLevelTest, ParsesTheCommandLineNames) {
    EXPECT_EQ(Log::ParseLevel("info"), LogLevel::Info);
    EXPECT_EQ(Log::ParseLevel("warning"), LogLevel::Warning);
    EXPECT_EQ(Log::ParseLevel("warn"), LogLevel::Warning);
    EXPECT_EQ(Log::ParseLevel("error"), LogLevel::Error);
    EXPECT_EQ(Log::ParseLevel("off"), LogLevel::Off);
    EXPECT_EQ(Log::ParseLevel("INFO"), std::nullopt);
    EXPECT_EQ(Log::ParseLevel(""), std::nullopt);
    // Asserts and exceptions rank as errors, so a console threshold of Error still lets them
    // through.
    EXPECT_EQ(Log::LevelOf(LogType::Assert), LogLevel::Error);
    EXPECT_EQ(Log::LevelOf(LogType::Exception), LogLevel::Error);
}

TEST_F(LogTest, ColourWrapsWarningsAndErrorsOnly) {
    Log::SetConsoleColour(engine::ColourMode::Always);
    Log::Info("plain");
    Log::Warning("careful");
    Log::Error("bad");
    Log::Flush();
    // 33 is the ANSI code for yellow, 31 for red and 0 resets. The code comes before the type tag
    // and the reset before the line break, so colour never runs into the next line.
    EXPECT_EQ(Lines(Console()), (std::vector<std::string>{"[I] plain", "\x1b[33m[W] careful\x1b[0m",
                                                          "\x1b[31m[E] bad\x1b[0m"}));
}

TEST_F(LogTest, FileSinkTimestampsLinesFoldsAndKeepsThePreviousRun) {
    TempDir dir;
    const fs::path file = dir / "brakmor.log";
    ASSERT_TRUE(Log::OpenFile(file));
    EXPECT_EQ(Log::FilePath(), file);
    Log::Info("first run");
    Log::CloseFile();

    // Opening the same path again moves the earlier file to brakmor.1.log and starts an empty one.
    // So "first run" is looked for there, and the three lines counted below all belong to the
    // second run.
    ASSERT_TRUE(Log::OpenFile(file));
    Log::Info("again");
    Log::Info("again");
    Log::Info("again");
    Log::Error("oops");
    // Closing also writes what is pending, so the file can be read without a Flush. Four calls
    // leave three lines: "again", its count of 2 repeats, and "oops".
    Log::CloseFile();

    EXPECT_NE(ReadFile(dir / "brakmor.1.log").find("[I] first run"), std::string::npos);
    auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 3u);
    // Date, time to the millisecond, then the type tag. The repeat line has to match as well, so
    // it carries a stamp of its own.
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(I|E)\] .*$)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;
    EXPECT_NE(lines[0].find("[I] again"), std::string::npos);
    EXPECT_NE(lines[1].find("[I] again (repeated 2 times)"), std::string::npos);
    EXPECT_NE(lines[2].find("[E] oops"), std::string::npos);
}

TEST_F(LogTest, FileThatCannotBeOpenedIsReportedAndTheConsoleGoesOn) {
    TempDir dir;
    std::string error;
    // The log doesn't create the parent directory, so the open fails. The reason is returned
    // through the error argument and names the path.
    EXPECT_FALSE(Log::OpenFile(dir / "missing-dir" / "brakmor.log", &error));
    EXPECT_NE(error.find("missing-dir"), std::string::npos);
    Log::Info("still here");
    Log::Flush();
    EXPECT_EQ(Lines(Console()), std::vector<std::string>{"[I] still here"});
}

TEST_F(LogTest, ListenerMayLogAndAThrowingListenerHurtsNoOne) {
    int second = 0;
    bool inside = false;
    auto a = Log::AddListener([&](const std::string& m, const std::string&, LogType) {
        // Logs from inside a listener just once: the nested call runs this listener again, and the
        // flag and the text check stop it there.
        if (!inside && m == "outer") {
            inside = true;
            Log::Info("nested");
        }
    });
    auto b = Log::AddListener([](const std::string&, const std::string&, LogType) {
        throw std::runtime_error("listener fault");
    });
    auto c = Log::AddListener([&](const std::string&, const std::string&, LogType) { ++second; });
    Log::Info("outer");
    Log::RemoveListener(a);
    Log::RemoveListener(b);
    Log::RemoveListener(c);
    // The counting listener was added after the throwing one and still hears both "outer" and
    // "nested", so an exception in one listener doesn't keep a message from the next.
    EXPECT_EQ(second, 2);
    Log::Flush();
    EXPECT_EQ(Lines(Console()), (std::vector<std::string>{"[I] outer", "[I] nested"}));
}

TEST_F(LogTest, ConcurrentWritersNeitherLoseNorInterleaveLines) {
    TempDir dir;
    ASSERT_TRUE(Log::OpenFile(dir / "brakmor.log"));
    // Atomic because no main thread is bound here: listeners run on whichever thread writes, so
    // several may count at once.
    std::atomic<int> heard{0};
    auto id = Log::AddListener([&](const std::string&, const std::string&, LogType) { ++heard; });
    constexpr int kThreads = 4, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Thread and line number make each of the 4 * 250 = 1000 texts different. Equal lines
            // could be folded, and then the line counts below would no longer show a lost line.
            for (int i = 0; i < kLines; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& th : threads) th.join();
    Log::RemoveListener(id);
    Log::Flush();
    EXPECT_EQ(heard.load(), kThreads * kLines);
    auto lines = Lines(Console());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    const std::regex shape(R"(^\[I\] thread \d line \d+$)");
    // The pattern covers the whole line, so two messages mixed into one would fail here even if
    // the number of lines came out right.
    for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(Lines(ReadFile(dir / "brakmor.log")).size(),
              static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace

namespace {

// Binds the test's thread as the log's main thread, as a frame loop does, for one test.
class MainThreadBinding {
  public:
    // Keeps the binding that was there before, and the destructor puts it back. The binding is
    // static state of the log, so without this it would leak into later tests that expect none.
    MainThreadBinding() : previous_(Log::BindMainThread()) {}
    ~MainThreadBinding() { Log::RestoreMainThread(previous_); }

  private:
    std::optional<std::thread::id> previous_;
};

// Runs write on a new thread and joins it before returning, so the lines of one call are all
// logged before the next call starts. The name is set first, as the log has to find it when the
// line is written. Linux allows 15 characters for a thread name and refuses longer ones.
void WriteOnThread(const std::string& name, const std::function<void()>& write) {
    std::thread t([&] {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        write();
    });
    t.join();
}

}  // namespace

TEST_F(LogTest, LinesOfOtherThreadsReachListenersOnTheMainThreadInOrderWithTheirThreadNamed) {
    MainThreadBinding binding;
    struct Seen {
        std::string message;
        std::thread::id thread;
    };
    std::vector<Seen> seen;
    auto id = Log::AddListener([&](const std::string& m, const std::string&, LogType) {
        seen.push_back({m, std::this_thread::get_id()});
    });
    WriteOnThread("loader", [] {
        Log::Info("first");
        Log::Error("second");
    });
    WriteOnThread("unzip", [] { Log::Warning("third"); });
    EXPECT_TRUE(seen.empty()) << "nothing reaches a listener off the main thread";
    EXPECT_EQ(Log::PendingCount(), 3u);
    Log::Flush();
    EXPECT_EQ(Lines(Console()), (std::vector<std::string>{"[I] first", "[E] second", "[W] third"}))
        << "the sinks write at once, unnamed";

    Log::Info("on main");  // the main thread's own line goes after the waiting ones
    Log::RemoveListener(id);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, "[loader] first");
    EXPECT_EQ(seen[1].message, "[loader] second");
    EXPECT_EQ(seen[2].message, "[unzip] third");
    EXPECT_EQ(seen[3].message, "on main");
    // The ids were recorded inside the listener, so this shows where it ran and not where the line
    // was written.
    for (const Seen& s : seen) EXPECT_EQ(s.thread, std::this_thread::get_id());
}

TEST_F(LogTest, AnUnnamedThreadIsNamedByItsIdAndTheQueueIsBounded) {
    MainThreadBinding binding;
    std::vector<std::string> seen;
    auto id = Log::AddListener(
        [&](const std::string& m, const std::string&, LogType) { seen.push_back(m); });
    // Keeps the flood off the console; the console level has no effect on listeners or on the
    // queue.
    Log::SetConsoleLevel(LogLevel::Off);
    std::thread([] {
        // Five more lines than the queue holds. The equal texts still take one place each, since
        // folding happens only in the sinks.
        for (std::size_t i = 0; i < Log::kMaxPendingLines + 5; ++i) Log::Info("flood");
    }).join();
    Log::DeliverPending();
    Log::RemoveListener(id);
    // The lines that fitted, plus one closing message that gives the number left out, here 5.
    ASSERT_EQ(seen.size(), Log::kMaxPendingLines + 1);
    EXPECT_TRUE(std::regex_match(seen.front(), std::regex(R"(\[thread-\d+\] flood)"))) << seen[0];
    EXPECT_NE(seen.back().find("5 lines of other threads were not handed"), std::string::npos)
        << seen.back();
}

TEST_F(LogTest, WithoutABoundMainThreadListenersRunOnTheWritingThread) {
    std::thread::id heardOn;
    auto id = Log::AddListener([&](const std::string&, const std::string&, LogType) {
        heardOn = std::this_thread::get_id();
    });
    std::thread::id writer;
    // No MainThreadBinding in this test. The join makes both ids safe to read afterwards, as the
    // thread that wrote them has ended.
    std::thread([&] {
        writer = std::this_thread::get_id();
        Log::Info("x");
    }).join();
    Log::RemoveListener(id);
    EXPECT_EQ(heardOn, writer);
}

TEST_F(LogTest, SwitchedOffTheStreamDropsInformationAndWarningsButKeepsErrors) {
    std::vector<std::string> heard, tapped;
    auto id = Log::AddListener(
        [&](const std::string& m, const std::string&, LogType) { heard.push_back(m); });
    // The tap gets string views, so the text is copied into a string before it is kept.
    Log::SetTap([&](LogType, std::string_view m, std::string_view) { tapped.emplace_back(m); });
    Log::SetEnabled(false);
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Exception("x", "at y");
    Log::Assert("a");
    // TearDown doesn't reset this switch, so the test has to turn it on again itself. "back" then
    // shows that information flows once more, while "i" and "w" are gone for good.
    Log::SetEnabled(true);
    Log::Info("back");
    // An empty function removes the tap. It captures a local by reference, so it must not outlive
    // the test.
    Log::SetTap({});
    Log::RemoveListener(id);
    Log::Flush();
    const std::vector<std::string> kept{"e", "x", "a", "back"};
    EXPECT_EQ(heard, kept);
    EXPECT_EQ(tapped, kept);
    EXPECT_EQ(Lines(Console()),
              (std::vector<std::string>{"[E] e", "[X] x", "at y", "[A] a", "[I] back"}));
}
