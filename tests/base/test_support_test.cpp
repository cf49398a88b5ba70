// The shared helpers are used by every whole-program test, so their own faults are caught here.
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::RunProcess;

TEST(TestSupport, TempDirIsFreshAndRemovedWithContents) {
    fs::path kept;
    {
        testsupport::TempDir a, b;
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_TRUE(fs::is_directory(a.Path()));
        EXPECT_TRUE(fs::is_empty(a.Path()));
        testsupport::WriteFile(a / "x/y/z.txt", "hello");
        // The directory loses its write bit, and on POSIX an ordinary user cannot unlink entries
        // from such a directory. The check after the block therefore needs a cleanup that copes
        // with read-only directories as well as plain nested ones.
        fs::permissions(a / "x/y", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(testsupport::ReadFile(a / "x/y/z.txt"), "hello");
        kept = a.Path();
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_THROW(testsupport::ReadFile(kept / "gone"), std::runtime_error);
}

TEST(TestSupport, RunProcessCapturesBothStreamsAndExitCode) {
    auto r = RunProcess({"/bin/sh", "-c", "echo out; echo err >&2; printf \"$GREETING\"; exit 3"},
                        {{"GREETING", "hi there"}}, 10s);
    EXPECT_TRUE(r.Exited(3));
    EXPECT_EQ(r.out, "out\nhi there");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.timedOut);
}

TEST(TestSupport, RunProcessPassesArgumentsWithoutAShell) {
    // printf reuses its format for each extra argument, so three arguments give three "%s|"
    // results. A shell in between would have expanded $HOME and *, and split "a b" if it were
    // unquoted.
    auto r = RunProcess({"printf", "%s|", "a b", "$HOME", "*"});
    EXPECT_TRUE(r.Exited(0));
    EXPECT_EQ(r.out, "a b|$HOME|*|");
}

TEST(TestSupport, RunProcessFeedsStdinAndLargeOutput) {
    testsupport::ProcessOptions o;
    // 200000 bytes are more than a default Linux pipe holds. cat blocks on its output while input
    // is still arriving, so a runner that wrote all of stdin before reading stdout would deadlock
    // here.
    o.stdinData = std::string(200000, 'q');
    auto r = RunProcess({"cat"}, o);
    EXPECT_TRUE(r.Exited(0));
    EXPECT_EQ(r.out, o.stdinData);
}

TEST(TestSupport, RunProcessEnvironmentAndWorkingDir) {
    testsupport::TempDir dir;
    testsupport::ProcessOptions o;
    o.clearEnv = true;
    o.env["ONLY"] = "1";
    o.workingDir = dir.Path();
    auto r = RunProcess({"/usr/bin/env"}, o);
    EXPECT_EQ(r.out, "ONLY=1\n");
    auto pwd = RunProcess({"/bin/pwd"}, o);
    // pwd ends its line with a newline, which is cut off before comparing. The expected side is
    // canonical because the temporary directory may be reached through a symlink, while pwd
    // reports the resolved path.
    EXPECT_EQ(fs::path(pwd.out.substr(0, pwd.out.size() - 1)), fs::canonical(dir.Path()));
}

TEST(TestSupport, RunProcessKillsTheGroupAfterTimeout) {
    // The grandchild keeps the pipes open; killing only the child would hang the reader.
    testsupport::ProcessOptions o;
    o.timeout = 300ms;
    auto r = RunProcess({"/bin/sh", "-c", "sleep 30 & sleep 30; echo never"}, o);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.termSignal, SIGKILL);
    EXPECT_FALSE(r.Exited(0));
    EXPECT_EQ(r.out, "");
}

TEST(TestSupport, RunProcessReportsMissingProgramAndSignals) {
    auto missing = RunProcess({"/nonexistent/program"});
    EXPECT_EQ(missing.exitCode, 127);
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
    // $$ is the shell's own process id, so the shell dies by the signal instead of exiting. Then
    // termSignal holds the signal and exitCode stays at -1, which no real exit status can equal.
    auto sig = RunProcess({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(sig.termSignal, SIGTERM);
    EXPECT_EQ(sig.exitCode, -1);
}

}  // namespace
