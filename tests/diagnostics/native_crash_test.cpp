// Native crash reports: a child process that dies of a fatal signal leaves a whole report (the
// signal, a backtrace, its last log lines), and the next start's crash logger uploads it as an
// "Exception" record and takes it out of the folder.

#include "diagnostics/native_crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "diagnostics/crash_logger.h"
#include "diagnostics/crash_store.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "error_endpoint.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using shell::NativeCrashHandler;

// Runs `crash` in a child that installed the handler on `dir` and wrote a few log lines;
// returns the child's wait status.
int CrashChild(const fs::path& dir, const std::function<void()>& crash) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        if (!NativeCrashHandler::Install(dir)) ::_exit(90);
        for (int i = 0; i < 40; ++i) engine::Log::Info("line " + std::to_string(i));
        engine::Log::Error("the last words\nsecond line not kept");
        crash();
        ::_exit(91);  // the crash did not happen
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

struct CrashCase {
    const char* name;
    const char* signal;
    std::function<void()> crash;
};

// Real faults, not ones a sanitizer catches before the signal: a write to a read-only page, an
// integer division by zero in the processor, an undefined instruction.
void Segfault() {
    auto* page = static_cast<volatile int*>(
        ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    page[0] = 1;
}
void Abort() {
    std::abort();
}
void DivideByZero() {
#if defined(__x86_64__)
    int result = 0;
    asm volatile("cltd\n\tidivl %%ecx" : "=a"(result) : "a"(7), "c"(0) : "edx");
    (void)result;
#else
    std::raise(SIGFPE);
#endif
}
void BusError() {
    // Reading a mapped page past the end of its (empty) file.
    const fs::path file = fs::temp_directory_path() / ("brakmor-bus-" + std::to_string(::getpid()));
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ::unlink(file.c_str());
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    volatile char c = page[0];
    (void)c;
}
void IllegalInstruction() {
    __builtin_trap();
}

class NativeCrashTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(NativeCrashTest, AFatalSignalLeavesAWholeReportThatTheNextStartReads) {
    testsupport::TempDir dir("brakmor-native");
    const int status = CrashChild(dir.Path(), GetParam().crash);
    // Ended by the signal (or, under a sanitizer, by its report after ours).
    ASSERT_TRUE(WIFSIGNALED(status) ||
                (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) < 90))
        << "status " << status;

    const auto reports = NativeCrashHandler::Collect(dir.Path());
    ASSERT_EQ(reports.size(), 1u);
    const auto& r = reports[0];
    EXPECT_EQ(r.file.rfind(NativeCrashHandler::kPrefix, 0), 0u) << r.file;
    EXPECT_NE(r.message.find(std::string("Native crash: ") + GetParam().signal), std::string::npos)
        << r.message;
    EXPECT_NE(r.message.find("on thread \""), std::string::npos) << r.message;
    // A backtrace of several frames, then the ring of the last lines, oldest dropped.
    const auto logAt = r.stackTrace.find("Last log lines:");
    ASSERT_NE(logAt, std::string::npos) << r.stackTrace;
    EXPECT_GE(std::count(r.stackTrace.begin(), r.stackTrace.begin() + logAt, '\n'), 3)
        << r.stackTrace;
    const std::string log = r.stackTrace.substr(logAt);
    EXPECT_NE(log.find("[E] the last words"), std::string::npos) << log;
    EXPECT_EQ(log.find("second line not kept"), std::string::npos) << log;
    EXPECT_NE(log.find("[I] line 39"), std::string::npos) << log;
    EXPECT_EQ(log.find("[I] line 0\n"), std::string::npos) << "the ring keeps the newest";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, NativeCrashTest,
    ::testing::Values(CrashCase{"Segfault", "SIGSEGV", &Segfault},
                      CrashCase{"Abort", "SIGABRT", &Abort},
                      CrashCase{"DivideByZero", "SIGFPE", &DivideByZero},
                      CrashCase{"BusError", "SIGBUS", &BusError},
                      CrashCase{"IllegalInstruction", "SIGILL", &IllegalInstruction}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

TEST(NativeCrashCollectTest, UnfinishedAndUnreadableReportsAreRemovedAndOnlyTheNewestKept) {
    testsupport::TempDir dir("brakmor-native");
    testsupport::WriteFile(dir / ".native-crash-1-2.txt.tmp", "signal 11 SIGSEGV\n");
    testsupport::WriteFile(dir / "native-crash-1-3.txt", "signal 11 SIGSEGV\nbacktrace\n");
    for (int i = 0; i < 10; ++i) {
        testsupport::WriteFile(dir / ("native-crash-2-" + std::to_string(i) + ".txt"),
                               "signal 6 SIGABRT\ncode -6\naddress 0x0\nthread t" +
                                   std::to_string(i) + "\ntid 1\nbacktrace\nf\nlog\nend\n");
        fs::last_write_time(dir / ("native-crash-2-" + std::to_string(i) + ".txt"),
                            fs::file_time_type::clock::now() - std::chrono::hours(20 - i));
    }
    const auto reports = NativeCrashHandler::Collect(dir.Path());
    ASSERT_EQ(reports.size(), NativeCrashHandler::kMaxReports);
    EXPECT_NE(reports.front().message.find("thread \"t2\""), std::string::npos)
        << reports.front().message;
    EXPECT_NE(reports.back().message.find("thread \"t9\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / ".native-crash-1-2.txt.tmp"));
    EXPECT_FALSE(fs::exists(dir / "native-crash-1-3.txt"));
}

TEST(NativeCrashRoundTripTest, TheNextStartUploadsTheCrashAsAnExceptionOnce) {
    testsupport::TempDir dir("brakmor-native");
    const fs::path folder = dir / "crash";
    const int status = CrashChild(folder, &Segfault);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) >= 90) << "status " << status;
    ASSERT_EQ(NativeCrashHandler::Collect(folder).size(), 1u);

    diagtest::ErrorEndpoint endpoint;
    shell::CrashLogger::server = endpoint.Url();
    shell::CrashLogger::SetStoreDirOverride(folder);
    engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    {
        engine::Runtime runtime;
        auto* logger =
            engine::SceneObject::Create("GameManager")->AddComponent<shell::CrashLogger>();
        // Taken in at once: into the store, out of the folder.
        EXPECT_TRUE(NativeCrashHandler::Collect(folder).empty());
        EXPECT_EQ(shell::CrashStore(folder).Load().size(), 1u);
        for (int i = 0;
             i < 5000 && (endpoint.Count() < 1 || logger->Uploading() || logger->QueuedCount() > 0);
             ++i) {
            runtime.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 5; ++i) runtime.Step();
        runtime.Shutdown();
    }
    ASSERT_EQ(endpoint.Count(), 1u);
    const std::string error = endpoint.Uploads()[0].json.value("error", "");
    EXPECT_EQ(error.rfind("Exception: Native crash: SIGSEGV", 0), 0u) << error;
    EXPECT_NE(error.find("[E] the last words"), std::string::npos) << error;
    EXPECT_TRUE(shell::CrashStore(folder).Load().empty());

    {
        engine::Runtime runtime;
        engine::SceneObject::Create("GameManager")->AddComponent<shell::CrashLogger>();
        for (int i = 0; i < 20; ++i) runtime.Step();
    }
    EXPECT_EQ(endpoint.Count(), 1u) << "once";
    shell::CrashLogger::SetStoreDirOverride(std::nullopt);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}

}  // namespace
