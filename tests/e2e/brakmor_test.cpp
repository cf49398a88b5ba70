// Whole-program tests of the brakmor executable: command line, start-up failures, clean quits.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/zip_writer.h"
#include "e2e/e2e_package.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteFile;

using e2e::Brakmor;
using e2e::kBrakmor;
using e2e::kDemoPackage;
using e2e::MakePackage;

// Runs the real executable as a child process and judges it from outside, by its exit status, its
// output and the files it leaves in its home directory. Most tests call Brakmor, which hands back
// a finished result; the signal tests need a live process, so Running forks one and polls its
// stderr file. Runs that use a home get one in a temporary directory, so no settings or logs carry
// over between tests. Newlines are what is counted here, so a one-line message must also end its
// line to give 1.
std::size_t LineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(BrakmorTest, HelpListsEveryOptionWithExamples) {
    auto r = Brakmor({"--help"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    for (const char* option :
         {"--package", "--home", "--platform", "--device", "--frames", "--fixed-dt", "--fps",
          "--log-level", "--battle-test", "--version", "Examples:"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST(BrakmorTest, VersionPrintsOneLine) {
    auto r = Brakmor({"--version"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    // The match covers the whole output: "brakmor 1.2.3" with its newline passes, while a second
    // line or a missing newline fails.
    EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(brakmor \d+\.\d+\.\d+\n)"))) << r.out;
}

TEST(BrakmorTest, UsageErrorsExitWithStatusTwoAndOneLine) {
    // Each row is a complete command line. The last four rows do pass a value, but an empty one,
    // which must be refused just like a wrong one.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--no-such-option"},
                                               {"--frames", "-3"},
                                               {"--platform", "windows-phone"},
                                               {"--log-level", "loud"},
                                               {"--pref", "novalue"},
                                               {"--home", ""},
                                               {"--package", ""},
                                               {"--screenshot", ""},
                                               {"--input", ""}}) {
        auto r = Brakmor(args);
        EXPECT_TRUE(r.Exited(2)) << args[0] << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    }
}

TEST(BrakmorTest, EveryNumericOptionSaysWhatItWantsInOneStyle) {
    // For --fps 20000 the message has to end with got "20000" (see --help). The rows mix text that
    // is no number with numbers out of range, so both kinds of refusal must share this wording.
    // Matching all of stderr also rules out extra lines.
    const std::regex style(R"(brakmor: --[a-z-]+: must be [^\n]+, got "[^"]*" \(see --help\)\n)");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--frames", "abc"},
                                               {"--fps", "abc"},
                                               {"--fps", "20000"},
                                               {"--fixed-dt", "abc"},
                                               {"--fixed-dt", "0"},
                                               {"--screenshot-frame", "abc"},
                                               {"--screenshot-frame", "0"}}) {
        auto r = Brakmor(args);
        EXPECT_TRUE(r.Exited(2)) << args[0] << " " << args[1];
        EXPECT_TRUE(std::regex_match(r.err, style)) << r.err;
    }
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One row of the table. The set-up is a function because the rows are built before a test runs,
// when its temporary directory does not exist yet.
struct StartUpFailure {
    // Becomes the test's name suffix, so it must be unique in the table and made of characters
    // that GoogleTest accepts in names.
    const char* name;
    // Prepares the case below `dir`; returns the extra arguments (the home is always given).
    std::function<std::vector<std::string>(const fs::path& dir)> prepare;
    const char* expected;  // part of the one-line reason
};

class BrakmorStartUpFailureTest : public ::testing::TestWithParam<StartUpFailure> {};

// The row's function prepares the input and supplies arguments, the common options are added
// around them, and one set of checks then serves every row.
TEST_P(BrakmorStartUpFailureTest, EndsWithStatusTwoAOneLineReasonAndLosesNothing) {
    TempDir dir;
    const fs::path home = dir / "home";
    // Both files are planted before the run, so that the last two checks can tell whether a failed
    // start deleted or rewrote existing data.
    WriteFile(home / "files" / "keep.txt", "persistent data");
    WriteFile(home / "files" / "data" / "res" / "version.txt", "7");

    std::vector<std::string> args = GetParam().prepare(dir.Path());
    // Rows about a bad home bring their own --home and keep it; the others get the seeded one.
    if (std::find(args.begin(), args.end(), "--home") == args.end()) {
        args.insert(args.begin(), {"--home", home.string()});
    }
    // The frame limit matters only if the start succeeds against expectation: the run then ends
    // after 5 frames with the wrong status instead of going on without end.
    args.insert(args.end(), {"--fixed-dt", "0.02", "--frames", "5"});
    auto r = Brakmor(args);
    EXPECT_TRUE(r.Exited(2)) << "exit " << r.exitCode << ": " << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(r.err.rfind("brakmor: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().expected), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(home / "files" / "keep.txt"), "persistent data");
    EXPECT_EQ(ReadFile(home / "files" / "data" / "res" / "version.txt"), "7");
}

// Each row pairs a broken input with a piece of text that its reason must contain, usually the
// path or key at fault, so a failure for some other cause does not pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrakmorStartUpFailureTest,
    ::testing::Values(
        StartUpFailure{
            "MissingPackage",
            [](const fs::path& d) {
                return std::vector<std::string>{"--package", (d / "no-such-package").string()};
            },
            "no such package"},
        StartUpFailure{"HomeIsAFile",
                       [](const fs::path& d) {
                           WriteFile(d / "plain-file", "x");
                           return std::vector<std::string>{"--home", (d / "plain-file").string(),
                                                           "--package", kDemoPackage.string()};
                       },
                       "plain-file"},
        StartUpFailure{"HomeBelowAFile",
                       [](const fs::path& d) {
                           // The parent of this home is a regular file, so the directory cannot be
                           // created, whatever the permissions are.
                           WriteFile(d / "plain-file", "x");
                           return std::vector<std::string>{"--home",
                                                           (d / "plain-file" / "home").string(),
                                                           "--package", kDemoPackage.string()};
                       },
                       "home directory"},
        StartUpFailure{"MalformedShellJson",
                       [](const fs::path& d) {
                           // The value after the colon is missing, so the parser itself has to
                           // fail, and the reason must name the file.
                           auto pkg = MakePackage(d / "pkg", R"({"gatewayHost": })");
                           return std::vector<std::string>{"--package", pkg.string()};
                       },
                       "config/shell.json"},
        StartUpFailure{"WrongTypeInShellJson",
                       [](const fs::path& d) {
                           // This is well-formed JSON, so only a check of the value can refuse it,
                           // and the reason must name the key.
                           auto pkg = MakePackage(d / "pkg", R"({"sdkKeys": ["a"]})");
                           return std::vector<std::string>{"--package", pkg.string()};
                       },
                       "sdkKeys"},
        StartUpFailure{"MissingDeviceProfile",
                       [](const fs::path& d) {
                           // The profile is deliberately never written, unlike in the next row,
                           // where it exists but holds a bad value.
                           return std::vector<std::string>{"--package", kDemoPackage.string(),
                                                           "--device", (d / "phone.json").string()};
                       },
                       "no such device profile"},
        StartUpFailure{"MalformedDeviceProfile",
                       [](const fs::path& d) {
                           WriteFile(d / "phone.json", R"({"internetReachability": 7})");
                           return std::vector<std::string>{"--package", kDemoPackage.string(),
                                                           "--device", (d / "phone.json").string()};
                       },
                       "internetReachability"},
        StartUpFailure{"EmptyPackageDirectory",
                       [](const fs::path& d) {
                           // The directory exists, so the reason must be about its contents and
                           // not that there is no such package.
                           fs::create_directories(d / "empty");
                           return std::vector<std::string>{"--package", (d / "empty").string()};
                       },
                       "is not an installed package: nothing in assets/data/"},
        // Settings and a folder whose name only starts like the resource folder's.
        StartUpFailure{
            "ZipWithoutTheResourceFolder",
            [](const fs::path& d) {
                auto zip = base::ZipWriter::Create(d / "game.zip");
                // The calls stop at the first failure, and the throw fails this row with its own
                // message before the program is started on a bad archive.
                if (!zip || !zip->AddBytes("config/shell.json", std::string_view("{}")) ||
                    !zip->AddBytes("assets/database/Main.lua", std::string_view("-- not here\n")) ||
                    !zip->Close())
                    throw std::runtime_error("cannot write the test zip");
                return std::vector<std::string>{"--package", (d / "game.zip").string()};
            },
            "game.zip is not an installed package: nothing in assets/data/"},
        StartUpFailure{"JournalThatCannotBeWritten",
                       [](const fs::path&) {
                           // On Linux /dev/full can be opened, but each write to it fails for lack
                           // of space, so the error shows only when the result of writing is
                           // checked.
                           return std::vector<std::string>{"--package", kDemoPackage.string(),
                                                           "--device-journal", "/dev/full"};
                       },
                       "cannot write device journal /dev/full"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrakmorTest, UnwritableHomeDirectoryEndsStartUp) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    TempDir dir;
    fs::create_directories(dir / "home");
    // Read and execute without write: the directory can be entered and listed, but nothing can be
    // created in it.
    fs::permissions(dir / "home", fs::perms::owner_read | fs::perms::owner_exec);
    auto r = Brakmor(
        {"--home", (dir / "home").string(), "--package", kDemoPackage.string(), "--frames", "1"});
    EXPECT_TRUE(r.Exited(2)) << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("not"), std::string::npos) << r.err;
}

TEST(BrakmorTest, FramesRunsTheDemoPackageAndQuitsCleanly) {
    TempDir dir;
    const fs::path home = dir / "home";
    // No --package: the demo package of the build tree is the default. No update server runs
    // here, so its version check fails; the profile retries every failure dialog, and the run
    // ends at the frame limit.
    const fs::path profile = dir / "phone.json";
    WriteFile(profile, R"({"dialogs": {"default": "confirm", "terminal": false}})");
    // The three preferences differ in form so that each is stored under another type: 0 as an int,
    // 0.5 as a float and demo as a string. The checks at the end read them back from the settings
    // file.
    auto r = Brakmor({"--home", home.string(), "--fixed-dt", "0.02", "--frames", "50", "--pref",
                      "Brakmor_BackSound=0", "--pref", "ratio=0.5", "--pref", "name=demo",
                      "--device", profile.string()});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    for (const char* sub : {"files", "prefs", "logs"})
        EXPECT_TRUE(fs::is_directory(home / sub)) << sub;

    const std::string log = ReadFile(home / "logs" / "brakmor.log");
    EXPECT_NE(log.find("started: package " + kDemoPackage.string()), std::string::npos) << log;
    EXPECT_NE(log.find("quit after 50 frames"), std::string::npos) << log;
    EXPECT_NE(r.err.find("quit after 50 frames"), std::string::npos) << r.err;

    auto prefs = base::ParseJson(ReadFile(home / "prefs" / "settings.json"));
    ASSERT_TRUE(prefs) << prefs.error;
    EXPECT_EQ(prefs.value["values"]["Brakmor_BackSound"]["int"], 0);
    // 0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(prefs.value["values"]["ratio"]["float"], 0.5);
    EXPECT_EQ(prefs.value["values"]["name"]["string"], "demo");
}

TEST(BrakmorTest, LogLevelQuietsTheConsoleButNotTheFile) {
    TempDir dir;
    // The start message ranks below error, so it must vanish from stderr, while the log file still
    // has to receive it.
    auto r = Brakmor({"--home", (dir / "h").string(), "--fixed-dt", "0.02", "--frames", "2",
                      "--log-level", "error"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_EQ(r.err.find("started"), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(dir / "h" / "logs" / "brakmor.log").find("started"), std::string::npos);
}

TEST(BrakmorTest, ZippedPackageRuns) {
    TempDir dir;
    const fs::path zip = dir / "game.zip";
    // Changing into the package first makes the entry names relative to its root, so assets/ lies
    // at the top of the archive and not below another folder. The zip tool must be installed.
    auto zipped = RunProcess(
        {"sh", "-c", "cd '" + kDemoPackage.string() + "' && zip -qr '" + zip.string() + "' ."});
    ASSERT_TRUE(zipped.Exited(0)) << zipped.err;
    auto r = Brakmor({"--package", zip.string(), "--home", (dir / "h").string(), "--fixed-dt",
                      "0.02", "--frames", "3"});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    EXPECT_NE(r.err.find("started: package " + zip.string()), std::string::npos) << r.err;
}

// A brakmor started in the background with stderr in a file, for the signal tests.
class Running {
  public:
    // Returns right after the fork, when the program may not have created its stderr file yet, so
    // callers use WaitFor before relying on any output. If the exec fails, the child leaves with
    // status 127 through _exit, which skips the exit handlers and buffers inherited from the test
    // process.
    Running(const std::vector<std::string>& args, const fs::path& errFile) : errFile_(errFile) {
        std::vector<std::string> argv{kBrakmor};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDERR_FILENO);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            // execv wants a null-terminated array of pointers. These point into the strings of
            // argv, which must stay unchanged until the call.
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
    }
    // Keeps a failed assertion from leaving a process behind. A child already reaped is skipped,
    // because its pid may by then belong to another process.
    ~Running() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Polls stderr until `text` appears; false after about 30 s or when the program ended.
    bool WaitFor(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            std::error_code ec;
            if (fs::exists(errFile_, ec) && ReadFile(errFile_).find(text) != std::string::npos)
                return true;
            // With WNOHANG the call gives 0 while the child runs and its pid once it has ended.
            // That collects the child for good, so the status is kept for a later Wait.
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                reaped_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Signal(int sig) { ::kill(pid_, sig); }
    // The wait status, or -1 when it has not ended within about 60 s.
    int Wait() {
        // If WaitFor has already collected the child, the loop is skipped and the stored status is
        // returned.
        for (int i = 0; !reaped_ && i < 6000; ++i) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_)
                reaped_ = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return reaped_ ? status_ : -1;
    }
    std::string Err() const { return ReadFile(errFile_); }

  private:
    fs::path errFile_;
    pid_t pid_ = -1;
    int status_ = 0;
    // Set once waitpid has delivered the status; from then on status_ is final and pid_ must not
    // be signalled or waited for again.
    bool reaped_ = false;
};

TEST(BrakmorTest, InterruptQuitsCleanlyAndSavesTheSettings) {
    TempDir dir;
    const fs::path home = dir / "home";
    // No frame limit, and a package whose scripts never quit: only the interrupt ends this run.
    // The script changes the store without saving it, so only the quit can write the value.
    // A test device, so the script's line is in the log.
    const fs::path pkg = MakePackage(dir / "pkg", std::string(R"({"markerFileName": ")") +
                                                      testsupport::kTestDeviceMarker + "\"}");
    testsupport::MarkTestDevice(home);
    WriteFile(pkg / "assets" / "data" / "lua64" / "Main.lua",
              "Main = function() PlayerPrefs.SetInt('set_by_script', 7); "
              "Debug.Log('script changed the store') end\n");
    Running brakmor({"--package", pkg.string(), "--home", home.string(), "--fixed-dt", "0.02",
                     "--pref", "saved_on_quit=42"},
                    dir / "err.txt");
    // The script logs after its SetInt call, so once this line appears the value is already in the
    // store.
    ASSERT_TRUE(brakmor.WaitFor("script changed the store")) << brakmor.Err();
    brakmor.Signal(SIGINT);
    int status = brakmor.Wait();
    ASSERT_NE(status, -1) << "did not quit: " << brakmor.Err();
    // A process ended by the default action of SIGINT would count as signalled, not exited, so
    // this shows that the program handled the interrupt itself.
    ASSERT_TRUE(WIFEXITED(status)) << brakmor.Err();
    EXPECT_EQ(WEXITSTATUS(status), 0) << brakmor.Err();
    EXPECT_NE(brakmor.Err().find("Interrupted: quitting"), std::string::npos) << brakmor.Err();
    EXPECT_NE(brakmor.Err().find("quit after"), std::string::npos) << brakmor.Err();

    auto prefs = base::ParseJson(ReadFile(home / "prefs" / "settings.json"));
    ASSERT_TRUE(prefs) << prefs.error;
    // This value came from the command line and the next from the script; both must reach the file
    // through the save on quitting.
    EXPECT_EQ(prefs.value["values"]["saved_on_quit"]["int"], 42);
    EXPECT_EQ(prefs.value["values"]["set_by_script"]["int"], 7);
}

TEST(BrakmorTest, KilledProcessLeavesTheOldSettingsUntouched) {
    TempDir dir;
    const fs::path home = dir / "home";
    // The update's one-time clean-up and the first-launch language are saved at once when they
    // happen; with both already in the store the second run only changes k, which it never saves.
    auto first = Brakmor({"--home", home.string(), "--fixed-dt", "0.02", "--frames", "1", "--pref",
                          "k=1", "--pref", "ForceUpdate114=1", "--pref", "default_lan=1"});
    ASSERT_TRUE(first.Exited(0)) << first.err;
    // Taken after the first run has ended, with k=1 stored; it is the exact text that the killed
    // run must leave in place.
    const std::string before = ReadFile(home / "prefs" / "settings.json");

    const fs::path pkg = MakePackage(dir / "pkg", "{}");
    Running brakmor(
        {"--package", pkg.string(), "--home", home.string(), "--fixed-dt", "0.02", "--pref", "k=2"},
        dir / "err.txt");
    ASSERT_TRUE(brakmor.WaitFor("started")) << brakmor.Err();
    // SIGKILL cannot be caught, so no quitting code gets to run and k=2 stays in memory only.
    brakmor.Signal(SIGKILL);
    int status = brakmor.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    // Comparing the whole text, not just k, also catches a file that was cut short or partly
    // rewritten.
    EXPECT_EQ(ReadFile(home / "prefs" / "settings.json"), before);
}

}  // namespace
