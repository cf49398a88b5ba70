// The crash logger: which log messages become records, which are repeats, the order and the
// shape of the uploads, the bounds, and what is kept for the next start when the endpoint
// cannot take a record.

#include "diagnostics/crash_logger.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/lua_state.h"
#include "diagnostics/crash_store.h"
#include "engine/log.h"
#include "engine/package.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "error_endpoint.h"
#include "net/http/http_manager.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using engine::LogType;
using shell::CrashLogger;

// The arguments of one Log::Write call, so that a table row can list log lines in the order they
// are written.
struct Message {
    LogType type;
    std::string text;
    std::string stack;
};

// A frame loop on the virtual clock with one crash logger whose store is a scratch folder;
// the static fields and switches are put back afterwards.
class CrashLoggerTest : public ::testing::Test {
  protected:
    // The store folder and the endpoint are set before Start, so the logger created there works
    // with the scratch folder and the local endpoint from its first frame. The console is off
    // because the tests log errors on purpose; capture does not depend on it.
    void SetUp() override {
        CrashLogger::SetStoreDirOverride(dir_.Path() / "crash");
        CrashLogger::server = endpoint_.Url();
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        Start();
    }
    void TearDown() override {
        // Stop comes before the store override is cleared, because quitting still writes
        // undelivered records and they belong in the scratch folder.
        Stop();
        CrashLogger::SetStoreDirOverride(std::nullopt);
        CrashLogger::sUserID = "-1";
        CrashLogger::sServerID = "-1";
        CrashLogger::sVersion.clear();
        CrashLogger::SetIsTest(true);
        engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    }

    // One start of the application: a frame loop and a logger.
    void Start() {
        // The clock is fixed at 0.02 s per frame, so 50 steps are one virtual second. The tests
        // that count frames to reach a time rely on this.
        engine::RuntimeOptions options;
        options.clock = engine::ClockMode::Fixed;
        options.fixedDt = 0.02;
        runtime_ = std::make_unique<engine::Runtime>(options);
        logger_ = engine::SceneObject::Create("GameManager")->AddComponent<CrashLogger>();
    }
    // Its end: the quit hooks and the scene unload.
    void Stop() {
        // Some tests stop the application themselves and TearDown stops it again, so a second call
        // must do nothing.
        if (!runtime_) return;
        runtime_->Shutdown();
        runtime_.reset();
        // The component goes away with the scene, so the borrowed pointer is cleared with it.
        logger_ = nullptr;
    }
    void Restart() {
        Stop();
        Start();
    }

    // Steps frames until `done` or about ten seconds of real waiting.
    bool FramesUntil(const std::function<bool()>& done) {
        // Uploads are real requests and need real time, while the clock is virtual, so each step
        // is followed by a 1 ms sleep. Virtual time runs much faster here: 50 rounds are about 50
        // ms of sleep but a full virtual second.
        for (int i = 0; i < 10000; ++i) {
            if (done()) return true;
            runtime_->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look, since the final step may be the one that completed the condition.
        return done();
    }
    // Both halves are needed: a record leaves the queue when its upload starts, so an empty queue
    // alone would miss the one still waiting for an answer.
    bool Idle() { return logger_->QueuedCount() == 0 && !logger_->Uploading(); }

    static void Write(const Message& m) { engine::Log::Write(m.type, m.text, m.stack); }

    // Members are destroyed in reverse order, so the folder and the endpoint outlive the runtime
    // that uses them.
    testsupport::TempDir dir_{"brakmor-crash"};
    diagtest::ErrorEndpoint endpoint_;
    std::unique_ptr<engine::Runtime> runtime_;
    // Not owned: it belongs to its scene object and is valid only between Start and Stop.
    CrashLogger* logger_ = nullptr;
};

std::vector<std::string> Errors(const std::vector<diagtest::ErrorEndpoint::Upload>& uploads) {
    std::vector<std::string> out;
    for (const auto& u : uploads) out.push_back(u.json.value("error", std::string("<none>")));
    return out;
}

// ---- which messages become records, and which are repeats ----

struct CaptureCase {
    const char* name;
    std::vector<Message> messages;
    // The expected error texts in upload order. Each is the type, a colon and the message, then a
    // newline and the trace. With no trace the newline stays, as in "Error: no trace\n".
    std::vector<std::string> records;
};

// The parameter comes through WithParamInterface because the fixture already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class CaptureTest : public CrashLoggerTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTest, UploadsEachNewErrorOnce) {
    for (const Message& m : GetParam().messages) Write(m);
    ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
    EXPECT_EQ(Errors(endpoint_.Uploads()), GetParam().records);
}

// The trace decides what is a repeat: "boom 2" at the trace of "boom 1" is dropped even though its
// type differs, and the same message at another trace is new. Without a trace the type and the
// message decide, so an Error and an Exception that both say "first" give two records.
INSTANTIATE_TEST_SUITE_P(
    Filter, CaptureTest,
    ::testing::Values(
        CaptureCase{"ErrorsAndExceptionsOnly",
                    {{LogType::Log, "plain", ""},
                     {LogType::Warning, "careful", ""},
                     {LogType::Assert, "asserted", "at a"},
                     {LogType::Error, "bad", "at b"},
                     {LogType::Exception, "thrown", "at c\nat d"}},
                    {"Error: bad\nat b", "Exception: thrown\nat c\nat d"}},
        CaptureCase{"SameTraceTwice",
                    {{LogType::Exception, "boom", "at a"}, {LogType::Exception, "boom", "at a"}},
                    {"Exception: boom\nat a"}},
        CaptureCase{"SameTraceOtherMessage",
                    {{LogType::Exception, "boom 1", "at a"}, {LogType::Error, "boom 2", "at a"}},
                    {"Exception: boom 1\nat a"}},
        CaptureCase{"SameMessageOtherTraces",
                    {{LogType::Error, "boom", "at a"}, {LogType::Error, "boom", "at b"}},
                    {"Error: boom\nat a", "Error: boom\nat b"}},
        CaptureCase{"NoTraceSameMessage",
                    {{LogType::Error, "no trace", ""}, {LogType::Error, "no trace", ""}},
                    {"Error: no trace\n"}},
        CaptureCase{"NoTraceOtherMessages",
                    {{LogType::Error, "first", ""},
                     {LogType::Error, "second", ""},
                     {LogType::Exception, "first", ""}},
                    {"Error: first\n", "Error: second\n", "Exception: first\n"}}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(CrashLoggerTest, ALineOfAWorkerThreadIsCapturedOnTheMainThreadWithItsName) {
    // The thread is joined before a frame runs, so the line is already written when the main loop
    // starts. The name is set before logging because it is what the record shows in brackets.
    std::thread([] {
        ::pthread_setname_np(::pthread_self(), "unzip");
        engine::Log::Error("archive damaged");
    }).join();
    // The count is part of the condition because the line comes from another thread, and Idle
    // alone could hold before the main thread has taken it in.
    ASSERT_TRUE(FramesUntil([&] { return endpoint_.Count() == 1 && Idle(); }));
    EXPECT_EQ(Errors(endpoint_.Uploads()),
              std::vector<std::string>{"Error: [unzip] archive damaged\n"});
}

// ---- the uploads ----

TEST_F(CrashLoggerTest, ThreeErrorsOfOneFrameGoUpOneAfterAnotherInOrderWithTheIdentity) {
    CrashLogger::sUserID = "42";
    CrashLogger::sServerID = "7";
    CrashLogger::sVersion = "1.2.3";
    // The endpoint keeps its answers back until Release, so the first upload stays in flight for
    // as long as the test needs.
    endpoint_.Hold();
    engine::Log::Error("one");
    engine::Log::Error("two");
    engine::Log::Exception("three", "at x");
    ASSERT_TRUE(FramesUntil([&] { return endpoint_.Count() == 1; }));
    // The second is not sent while the first waits for its answer.
    for (int i = 0; i < 20; ++i) runtime_->Step();
    EXPECT_EQ(endpoint_.Count(), 1u);
    // Three errors were logged and one is in flight, which leaves two in the queue.
    EXPECT_EQ(logger_->QueuedCount(), 2u);
    endpoint_.Release();
    ASSERT_TRUE(FramesUntil([&] { return endpoint_.Count() == 3 && Idle(); }));
    // The highest number of simultaneous requests over the whole run, so an overlap after the
    // release would show as well.
    EXPECT_EQ(endpoint_.MaxInFlight(), 1);

    const auto uploads = endpoint_.Uploads();
    EXPECT_EQ(Errors(uploads),
              (std::vector<std::string>{"Error: one\n", "Error: two\n", "Exception: three\nat x"}));
    EXPECT_EQ(uploads[0].contentType, "application/json; charset=utf-8");
    // The body is compared as text, so the order of the keys matters as well as their values. The
    // ids and the version are the ones set at the top of the test.
    EXPECT_EQ(uploads[0].body, R"({"game":"com.game.brakmor_lua","version":"1.2.3",)"
                               R"("error":"Error: one\n","server":"7","userid":"42"})");
}

TEST_F(CrashLoggerTest, TheResultLinesArePlainAndNotCapturedAgain) {
    std::vector<std::pair<LogType, std::string>> seen;
    // A listener of the test's own records each line with its type, including those the logger
    // writes about its uploads.
    auto id = engine::Log::AddListener(
        [&](const std::string& m, const std::string&, LogType t) { seen.emplace_back(t, m); });
    engine::Log::Error("first");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    // Changed only after the first upload is done, so one result line reports a success and the
    // other an HTTP error.
    endpoint_.SetStatus(503);
    engine::Log::Error("second");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 2; }));
    // If a result line were captured, its upload would start within these frames and raise the
    // count checked at the end.
    for (int i = 0; i < 10; ++i) runtime_->Step();
    // The listener writes into a local vector, so it is removed before that vector goes out of
    // scope.
    engine::Log::RemoveListener(id);
    std::vector<std::pair<LogType, std::string>> results;
    for (const auto& s : seen)
        if (s.second.rfind("crash log post", 0) == 0) results.push_back(s);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], std::make_pair(LogType::Log, std::string("crash log post ok:saved")));
    EXPECT_EQ(results[1],
              std::make_pair(LogType::Log, std::string("crash log post error:HTTP 503 saved")));
    EXPECT_EQ(endpoint_.Count(), 2u) << "nothing more was uploaded";
}

TEST_F(CrashLoggerTest, ASecondLoggerStaysIdleSoAnErrorGoesUpOnce) {
    auto* second = engine::SceneObject::Create("Second")->AddComponent<CrashLogger>();
    // The first logger stays the instance when a second one is added, and the second never queues
    // anything.
    EXPECT_EQ(CrashLogger::instance(), logger_);
    engine::Log::Error("once only");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    // A duplicate from the second logger could arrive after the first upload, so some more frames
    // run before the count is checked again.
    for (int i = 0; i < 10; ++i) runtime_->Step();
    EXPECT_EQ(endpoint_.Count(), 1u);
    EXPECT_EQ(second->QueuedCount(), 0u);
}

// ---- the bounds ----

// Small bounds keep the uploads few; the defaults are the same code.
TEST_F(CrashLoggerTest, AFloodOfDistinctErrorsIsBoundedCountedAndNotedOnceAMinute) {
    // A queue of 8 against 100 errors in one frame: 8 are taken and 92 dropped. The cache is
    // larger than the queue, so it takes several batches to fill it.
    constexpr std::size_t kQueue = 8, kCache = 20;
    logger_->SetBounds(kQueue, kCache);
    endpoint_.Hold();
    std::vector<std::string> warnings;
    auto id = engine::Log::AddListener([&](const std::string& m, const std::string&, LogType t) {
        // Other warnings are left out, so the counts below concern the logger's own notices only.
        if (t == LogType::Warning && m.rfind("CrashLogger:", 0) == 0) warnings.push_back(m);
    });
    // The message is the same each time and only the trace differs, so each number is a new error.
    // Calling it again with the same number makes a repeat.
    auto flood = [](int from, int n) {
        for (int i = from; i < from + n; ++i)
            engine::Log::Exception("changing", "at frame " + std::to_string(i));
    };
    flood(0, 100);
    runtime_->Step();  // the first goes up and waits; the rest waits in the queue
    EXPECT_TRUE(logger_->Uploading());
    // No frame ran during the flood, so the queue filled to 8 first; the step then moved one
    // record into the upload and left 7.
    EXPECT_EQ(logger_->QueuedCount(), kQueue - 1);
    // Only what was queued counts as reported.
    EXPECT_EQ(logger_->CachedTraceCount(), kQueue);
    EXPECT_EQ(logger_->DroppedRecords(), 100u - kQueue);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(std::to_string(100u - kQueue) + " error records dropped"),
              std::string::npos)
        << warnings[0];

    // More within the minute: counted, not said. The queue has room for one of them.
    flood(2000, 10);
    // At 50 frames a second these 2950 frames stay just inside the minute since the first notice,
    // and the 100 frames after them go past it.
    for (int i = 0; i < 50 * 59; ++i) runtime_->Step();  // 59 s of virtual time
    EXPECT_EQ(warnings.size(), 1u);
    for (int i = 0; i < 50 * 2; ++i) runtime_->Step();
    ASSERT_EQ(warnings.size(), 2u);
    // Ten more errors met one free place, so 9 were dropped. The notice gives the number since the
    // last one, not the total of 101. The leading space keeps a longer number that ends in 9 from
    // matching.
    EXPECT_NE(warnings[1].find(" 9 error records dropped"), std::string::npos) << warnings[1];
    endpoint_.Release();
    ASSERT_TRUE(FramesUntil([&] { return Idle(); }));

    // An error that was dropped is sent when it comes again and there is room.
    const std::size_t sent = endpoint_.Count();
    // The first flood queued only the traces 0 to 7, so 50 was among those dropped. A dropped
    // trace is not remembered and therefore does not count as a repeat.
    flood(50, 1);
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == sent + 1; }));
    EXPECT_NE(endpoint_.Uploads().back().body.find("at frame 50"), std::string::npos);

    // The repeat cache keeps the latest reported traces and forgets the oldest.
    std::size_t reported = kQueue + 1 + 1;
    // The count of reported traces starts at 10: the 8 of the first flood, one of the second and
    // the trace 50. Three batches of 8 raise it to 34. Each batch just fills the queue and is sent
    // before the next, so nothing is dropped.
    for (int from = 3000; from < 3000 + 3 * static_cast<int>(kQueue); from += kQueue) {
        flood(from, kQueue);
        reported += kQueue;
        ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
    }
    EXPECT_EQ(logger_->CachedTraceCount(), kCache);
    // Of 34 reported traces the cache keeps 20, so 14 have been forgotten.
    EXPECT_EQ(logger_->ForgottenTraces(), reported - kCache);
    // A forgotten trace is reported again; a remembered one is not.
    const std::size_t before = endpoint_.Count();
    flood(0, 1);
    // This is trace 3023, the last one reported and so still remembered, while trace 0 was the
    // first and is gone. Only one of the two errors may go up.
    flood(3000 + 3 * static_cast<int>(kQueue) - 1, 1);
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == before + 1; }));
    // The closing quote ties the match to the end of the error text, so the whole number is
    // compared.
    EXPECT_NE(endpoint_.Uploads().back().body.find("at frame 0\""), std::string::npos)
        << endpoint_.Uploads().back().body;
    engine::Log::RemoveListener(id);
}

TEST(CrashLoggerCutTest, ALongRecordIsCutOnACharacterBoundaryWithAMarker) {
    EXPECT_EQ(CrashLogger::Cut("short", 100), "short");
    // The text is 50 single bytes and 100 characters of two bytes, 250 bytes in all. The marker
    // takes 24 of the 80 allowed, which leaves at most 56 bytes of text: the 50 letters and no
    // more than three of the longer characters.
    std::string text(50, 'a');
    for (int i = 0; i < 100; ++i) text += "\xC3\xA9";  // é
    const std::string cut = CrashLogger::Cut(text, 80);
    EXPECT_LE(cut.size(), 80u);
    const std::string marker = "\n[cut: " + std::to_string(text.size()) + " bytes in all]";
    ASSERT_GE(cut.size(), marker.size());
    EXPECT_EQ(cut.substr(cut.size() - marker.size()), marker);
    const std::string kept = cut.substr(0, cut.size() - marker.size());
    // What stands before the marker must be an unchanged beginning of the text.
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    // In UTF-8 the later bytes of a character have 10 as their top bits. If the first byte left
    // out were such a byte, its character would have been split.
    EXPECT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xC0, 0x80)
        << "the cut does not split a character";
}

TEST_F(CrashLoggerTest, AnUploadedRecordIsAtMostTheCap) {
    // The size comes from the trace here, so the cap has to hold for the whole record and not just
    // for the message.
    engine::Log::Write(LogType::Error, "huge", std::string(100000, 'x'));
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    const std::string error = Errors(endpoint_.Uploads())[0];
    // The marker counts towards the cap, so the record with its marker still fits.
    EXPECT_LE(error.size(), CrashLogger::kMaxRecordBytes);
    EXPECT_NE(error.find("[cut: "), std::string::npos);
}

// ---- the test flag ----

TEST_F(CrashLoggerTest, SettingTheTestFlagSwitchesTheLogAndTheGatewayClient) {
    ASSERT_TRUE(CrashLogger::sIsTest()) << "on at start";
    CrashLogger::SetIsTest(false);
    // The flag turns off ordinary logging, yet the error written below must still reach the
    // logger, so capture cannot depend on Enabled.
    EXPECT_FALSE(engine::Log::Enabled());
    EXPECT_FALSE(shell::HttpManager::IsTestMode());
    // A player's device still reports its errors.
    engine::Log::Error("on a player's device");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    CrashLogger::SetIsTest(true);
    EXPECT_TRUE(engine::Log::Enabled());
    EXPECT_TRUE(shell::HttpManager::IsTestMode());
}

// ---- the scripts' face of the fields ----

// The fields a script sets, as the next upload carries them. The upload goes to `server` (the
// other endpoint when the row sets it), the body differs from the defaults by `key` only, and
// the test mode is what the row leaves.
struct ScriptFieldCase {
    const char* name;
    const char* script;  // "OTHER" stands for the other endpoint's URL
    const char* key;     // of the body; empty: the defaults
    const char* value;
    // True when the row points the upload at the second endpoint; the first must then receive
    // nothing.
    bool toOther = false;
    bool testMode = true;
};

class ScriptFieldTest : public ::testing::TestWithParam<ScriptFieldCase> {
  protected:
    // The fields are static and outlive the test, so whatever a row's script set would otherwise
    // carry over into the next row.
    void TearDown() override {
        CrashLogger::sBundleID = "com.game.brakmor_lua";
        CrashLogger::sUserID = "-1";
        CrashLogger::sServerID = "-1";
        CrashLogger::sVersion.clear();
        CrashLogger::server = std::string("http://127.0.0.1:10240") + CrashLogger::kEndpointPath;
        CrashLogger::SetIsTest(true);
    }
};

TEST_P(ScriptFieldTest, TheNextUploadCarriesWhatTheScriptSet) {
    const ScriptFieldCase& c = GetParam();
    diagtest::ErrorEndpoint endpoint, other;
    // Set before the script runs, so a row that assigns the server itself overrides it.
    CrashLogger::server = endpoint.Url();
    testsupport::ShellWorld env;
    CrashLogger* logger = env.host->AddComponent<CrashLogger>();
    bridge::LuaState& lua = env.StartVm();
    std::string script = c.script;
    // The other endpoint's URL is known only at run time, so the five letters are replaced by it
    // here, in quotes to make a Lua string.
    if (const auto at = script.find("OTHER"); at != std::string::npos)
        script.replace(at, 5, "'" + other.Url() + "'");
    lua.DoString(script);
    engine::Log::Error("after the script");
    diagtest::ErrorEndpoint& target = c.toOther ? other : endpoint;
    // The loop gives up after about ten seconds without failing; the ASSERT below it then reports
    // the missing upload.
    for (int i = 0;
         i < 10000 && !(target.Count() == 1 && logger->QueuedCount() == 0 && !logger->Uploading());
         ++i) {
        env.Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(target.Count(), 1u);
    EXPECT_EQ((c.toOther ? endpoint : other).Count(), 0u);

    // The body with nothing set by a script. A row replaces one value in it, so a script that
    // disturbed another field fails the comparison too.
    base::Json want = {{"game", "com.game.brakmor_lua"},
                       {"version", ""},
                       {"error", "Error: after the script\n"},
                       {"server", "-1"},
                       {"userid", "-1"}};
    if (*c.key) want[c.key] = c.value;
    EXPECT_EQ(target.Uploads()[0].json, want) << target.Uploads()[0].body;
    // The flag is read back through the script as well as in C++, so both sides must agree after
    // the change.
    EXPECT_EQ(lua.DoString<bool>("return CrashLogger.sIsTest"), c.testMode);
    EXPECT_EQ(engine::Log::Enabled(), c.testMode);
    EXPECT_EQ(shell::HttpManager::IsTestMode(), c.testMode);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ScriptFieldTest,
    ::testing::Values(
        ScriptFieldCase{"UserID", "CrashLogger.sUserID = 'u-9'", "userid", "u-9"},
        ScriptFieldCase{"ServerID", "CrashLogger.sServerID = 's-3'", "server", "s-3"},
        ScriptFieldCase{"Version", "CrashLogger.sVersion = '4.5.6'", "version", "4.5.6"},
        ScriptFieldCase{"BundleID", "CrashLogger.sBundleID = 'com.test.other'", "game",
                        "com.test.other"},
        ScriptFieldCase{"Server", "CrashLogger.server = OTHER", "", "", true},
        // Off on a player's device: the log keeps errors only, and they still go up.
        ScriptFieldCase{"TestModeOff", "CrashLogger.sIsTest = false", "", "", false, false},
        ScriptFieldCase{"TestModeOffAndOnAgain",
                        "CrashLogger.sIsTest = false; CrashLogger.sIsTest = true", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the endpoint the package's settings name ----

struct SettingsCase {
    const char* name;
    const char* shellJson;
    // Empty when the built-in endpoint must stay in place.
    std::string server;   // afterwards
    const char* warning;  // part of the one warning; empty: none
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {
  protected:
    void TearDown() override { CrashLogger::server = kBuiltIn; }
    // Read when the fixture is built, before the test body changes the field. TearDown puts it
    // back, so the fixture of the next row reads the same value again.
    const std::string kBuiltIn = CrashLogger::server;
};

TEST_P(SettingsTest, TheSettingsNameTheEndpointAndABadOneIsSaidOnce) {
    const SettingsCase& c = GetParam();
    testsupport::TempDir dir{"brakmor-crash-settings"};
    // The scratch folder becomes a package whose only written file is this settings file.
    testsupport::WriteFile(dir / "config" / "shell.json", c.shellJson);
    auto package = engine::Package::Open(dir.Path());
    ASSERT_TRUE(package.IsOk()) << package.Error();
    std::vector<std::string> warnings;
    // The listener is attached only around LoadSettings, so warnings from opening the package are
    // not counted.
    auto id = engine::Log::AddListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Warning) warnings.push_back(m);
    });
    CrashLogger::LoadSettings(*package);
    engine::Log::RemoveListener(id);
    // A bad address is still stored: the row without a scheme expects "e.example/save" in the
    // field along with the warning.
    EXPECT_EQ(CrashLogger::server, c.server.empty() ? kBuiltIn : c.server);
    if (!*c.warning) {
        // The text after << is evaluated only when the check fails, so the index is not used on an
        // empty list.
        EXPECT_TRUE(warnings.empty()) << warnings[0];
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("error records are kept on the device and not uploaded"),
              std::string::npos)
        << warnings[0];
}

const std::string kPath = CrashLogger::kEndpointPath;

// A whole URL wins over a host, and an empty one counts as not given, so the host is used. The
// last three rows give addresses that cannot be used: one lacks a scheme, one has another scheme,
// and one has a space in the host.
INSTANTIATE_TEST_SUITE_P(
    Endpoint, SettingsTest,
    ::testing::Values(
        SettingsCase{"NoneKeepsTheBuiltIn", "{}", "", ""},
        SettingsCase{"WholeUrl", R"({"endpointHosts": {"errors": "https://e.example/save"}})",
                     "https://e.example/save", ""},
        SettingsCase{"Host", R"({"errorHost": "e.example:8080"})", "http://e.example:8080" + kPath,
                     ""},
        SettingsCase{"UrlBeforeHost",
                     R"({"endpointHosts": {"errors": "http://a.example/x"}, "errorHost": "b"})",
                     "http://a.example/x", ""},
        SettingsCase{"EmptyUrlFallsBackToTheHost",
                     R"({"endpointHosts": {"errors": ""}, "errorHost": "b.example"})",
                     "http://b.example" + kPath, ""},
        SettingsCase{"UrlWithoutScheme", R"({"endpointHosts": {"errors": "e.example/save"}})",
                     "e.example/save",
                     R"("e.example/save" (from "endpointHosts.errors") is not an http:// or)"},
        SettingsCase{"OtherScheme", R"({"endpointHosts": {"errors": "ftp://e.example/save"}})",
                     "ftp://e.example/save", "\"ftp://e.example/save\""},
        SettingsCase{"HostThatMakesNoUrl", R"({"errorHost": "e example"})",
                     "http://e example" + kPath, R"((from "errorHost"))"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what is kept for the next start ----

struct KeptCase {
    const char* name;
    // Takes the base fixture because KeptTest is defined further down and itself needs this
    // struct. The rows cast back to KeptTest, which holds because only its tests are given these
    // rows.
    std::function<void(CrashLoggerTest&)> breakEndpoint;
    std::size_t reached;  // uploads the endpoint saw before the next start
};

class KeptTest : public CrashLoggerTest, public ::testing::WithParamInterface<KeptCase> {
  public:
    // Public because the lambdas in the rows are not members and cannot reach the protected
    // endpoint.
    diagtest::ErrorEndpoint& Endpoint() { return endpoint_; }
    bool& QuitEarly() { return quitEarly_; }

  protected:
    // Set by a row to quit while the first upload is still waiting for its answer.
    bool quitEarly_ = false;
};

TEST_P(KeptTest, AnUndeliveredRecordIsSentOnTheNextStartOnce) {
    // The endpoint is broken before the first error is logged, so neither record can be delivered.
    GetParam().breakEndpoint(*this);
    engine::Log::Error("kept one");
    engine::Log::Exception("kept two", "at y");
    if (quitEarly_) {
        // With the answers held back the logger never becomes idle, so the test waits only for the
        // first request to arrive.
        ASSERT_TRUE(FramesUntil([&] { return endpoint_.Count() == 1; }));
    } else {
        ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
    }
    Stop();
    // Released only after the application has stopped, so the late answer cannot count as a
    // delivery.
    endpoint_.Release();
    EXPECT_EQ(endpoint_.Count(), GetParam().reached);
    const shell::CrashStore store(dir_.Path() / "crash");
    // Both records must be on disk, whether they were tried and failed, were in flight or were
    // still queued.
    ASSERT_EQ(store.Load().size(), 2u);

    // Undoes what the row broke, the address as well as the status, before the next start.
    CrashLogger::server = endpoint_.Url();
    endpoint_.SetStatus(200);
    // The endpoint may already have seen failed attempts, two in the ServerError row, so new
    // uploads are counted from here.
    const std::size_t before = endpoint_.Count();
    Start();
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == before + 2; }));
    const auto uploads = endpoint_.Uploads();
    // Only the last two uploads belong to this start, and they must keep the order in which the
    // errors were logged.
    EXPECT_EQ(Errors({uploads.end() - 2, uploads.end()}),
              (std::vector<std::string>{"Error: kept one\n", "Exception: kept two\nat y"}));
    // The store is polled over further frames, because it need not be emptied in the same frame in
    // which the answer arrives.
    EXPECT_TRUE(FramesUntil([&] { return store.Load().empty(); }))
        << "each delivered record leaves the store";

    Restart();
    // A third start must find nothing to send, and these frames give a leftover record time to go
    // up.
    for (int i = 0; i < 20; ++i) runtime_->Step();
    EXPECT_EQ(endpoint_.Count(), before + 2) << "sent once";
}

INSTANTIATE_TEST_SUITE_P(
    Endpoint, KeptTest,
    ::testing::Values(
        KeptCase{"Refused", [](CrashLoggerTest&) { CrashLogger::server = diagtest::RefusingUrl(); },
                 0},
        KeptCase{"ServerError",
                 [](CrashLoggerTest& t) { static_cast<KeptTest&>(t).Endpoint().SetStatus(500); },
                 2},
        KeptCase{"QuitBeforeTheAnswer",
                 [](CrashLoggerTest& t) {
                     auto& k = static_cast<KeptTest&>(t);
                     // The first upload arrives and gets no answer, so the second record never
                     // leaves the queue and the endpoint has seen one request at the quit.
                     k.Endpoint().Hold();
                     k.QuitEarly() = true;
                 },
                 1},
        // Not tried at all: curl would take "127.0.0.1:port/..." for http and reach the
        // endpoint.
        KeptCase{"NotAnHttpUrl",
                 [](CrashLoggerTest& t) {
                     // Cuts everything up to and including the two slashes, leaving an address
                     // that is correct except for its missing scheme.
                     const std::string url = static_cast<KeptTest&>(t).Endpoint().Url();
                     CrashLogger::server = url.substr(url.find("//") + 2);
                 },
                 0}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

TEST_F(CrashLoggerTest, ARecordTheEndpointRejectsIsNotKept) {
    // A 400 is final for the record, unlike the 500 in the rows above, after which it is kept and
    // sent again.
    endpoint_.SetStatus(400);
    engine::Log::Error("malformed for the server");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    // Quitting is a moment when undelivered records are saved, so the store is checked after it.
    Stop();
    EXPECT_TRUE(shell::CrashStore(dir_.Path() / "crash").Load().empty());
}

TEST_F(CrashLoggerTest, ARecordDeliveredWithinASecondNeverTouchesTheDisk) {
    engine::Log::Error("quick");
    ASSERT_TRUE(FramesUntil([&] { return Idle() && endpoint_.Count() == 1; }));
    // These 100 frames are two virtual seconds, enough for a delayed save to have happened if one
    // were still due.
    for (int i = 0; i < 100; ++i) runtime_->Step();
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "crash" / shell::CrashStore::kFileName));
}

TEST_F(CrashLoggerTest, AnUndeliveredRecordIsInTheStoreWithinASecondWithoutAQuit) {
    CrashLogger::server = diagtest::RefusingUrl();
    engine::Log::Error("before a kill");
    // A failed attempt also empties the queue, so Idle here means tried and not delivered.
    ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
    for (int i = 0; i < 60; ++i) runtime_->Step();  // 1.2 s of virtual time
    // The store is read while the application is still running, so what it holds cannot have been
    // written by the quit.
    const auto kept = shell::CrashStore(dir_.Path() / "crash").Load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].body["error"], "Error: before a kill\n");
}

}  // namespace
