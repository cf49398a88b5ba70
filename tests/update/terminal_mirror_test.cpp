// The terminal mirror of the loading screen: its formatting, the in-place and plain-line output
// with its throttle, and the answers it gives the confirm dialog.

#include "update/terminal_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "base/json.h"
#include "device/device.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "localization/str_constants.h"
#include "support/shell/shell_world.h"
#include "ui/widgets/confirm_dialog.h"
#include "update/default_confirm_dialog.h"

namespace {

using shell::ConfirmDialog;
using shell::Message;
using shell::MessageStruct;
using shell::TerminalMirror;

// Feeds TerminalMirror hand-made update messages and real confirm dialogs, then checks the text it
// wrote and the callbacks it ran. The format tests call its static functions directly. The output
// tests go through MirrorOutput, whose temporary file and hand-moved clock make line counts, rates
// and times exact. In the dialog tests a shown dialog becomes a request to a resolver, or to the
// device profile when there is none, and a later Poll presses the button. The objects a mirror's
// options refer to are declared before it, so they outlive it.
TEST(TerminalMirrorFormatTest, BytesRatesAndDurations) {
    struct BytesCase {
        std::int64_t in;
        const char* out;
    };
    // Units step at 1024 and scaled values get two decimals: 4096000 / 1048576 = 3.906, shown as
    // 3.91 MiB. A negative count is shown as zero.
    for (const BytesCase& c :
         {BytesCase{0, "0 B"}, BytesCase{1023, "1023 B"}, BytesCase{1024, "1.00 KiB"},
          BytesCase{1536, "1.50 KiB"}, BytesCase{4096000, "3.91 MiB"},
          BytesCase{std::int64_t{5} << 30, "5.00 GiB"}, BytesCase{-7, "0 B"}})
        EXPECT_EQ(TerminalMirror::FormatBytes(c.in), c.out) << c.in;

    // A zero or NaN rate gives dashes, so a stalled or not yet measured download never prints a
    // nonsense number.
    EXPECT_EQ(TerminalMirror::FormatRate(512000), "500.00 KiB/s");
    EXPECT_EQ(TerminalMirror::FormatRate(0), "-- B/s");
    EXPECT_EQ(TerminalMirror::FormatRate(std::numeric_limits<double>::quiet_NaN()), "-- B/s");

    struct TimeCase {
        double in;
        const char* out;
    };
    // Seconds are rounded up before they are split into minutes: 7.2 becomes 0:08, and 59.5
    // becomes 60 and so 1:00, not 0:60. Negative and infinite times have no digits to show.
    for (const TimeCase& c :
         {TimeCase{0, "0:00"}, TimeCase{7.2, "0:08"}, TimeCase{59.5, "1:00"},
          TimeCase{723, "12:03"}, TimeCase{3723, "1:02:03"}, TimeCase{-1, "--:--"},
          TimeCase{std::numeric_limits<double>::infinity(), "--:--"}})
        EXPECT_EQ(TerminalMirror::FormatDuration(c.in), c.out) << c.in;
}

TEST(TerminalMirrorFormatTest, BarsAndLines) {
    // 0.375 of 8 cells is exactly 3. Fractions outside 0 to 1 are clamped and NaN counts as empty,
    // so the bar keeps its width whatever comes in.
    EXPECT_EQ(TerminalMirror::Bar(0.375, 8), "[###-----]");
    EXPECT_EQ(TerminalMirror::Bar(1.0, 4), "[####]");
    EXPECT_EQ(TerminalMirror::Bar(1.7, 4), "[####]");
    EXPECT_EQ(TerminalMirror::Bar(-0.2, 4), "[----]");
    EXPECT_EQ(TerminalMirror::Bar(std::numeric_limits<double>::quiet_NaN(), 4), "[----]");

    // 1536000 of 4096000 is 37.5%, cut to 37 rather than rounded up, so 100% can't show early. The
    // 2560000 bytes left at 512000 a second give the 5 seconds.
    EXPECT_EQ(TerminalMirror::DownloadLine(1536000, 4096000, 512000, 8),
              "[###-----]  37% 1.46 MiB / 3.91 MiB  500.00 KiB/s  0:05 left");
    // A total of 0 must not be divided by: the bar stays empty, the percent is 0, and the time
    // left is unknown.
    EXPECT_EQ(TerminalMirror::DownloadLine(10, 0, 0, 4),
              "[----]   0% 10 B / 0 B  -- B/s  --:-- left");
    EXPECT_EQ(TerminalMirror::UnzipLine(0.5, 4), "[##--] 50.00% unpacking");
}

// Output into a temporary file, on a clock the test moves.
class MirrorOutput {
  public:
    // The temporary file goes away when the destructor closes it, so anything still writing to it
    // must be finished or detached by then.
    MirrorOutput() : file_(std::tmpfile()) {}
    ~MirrorOutput() { std::fclose(file_); }
    TerminalMirror::Options Options(bool inPlace) {
        TerminalMirror::Options o;
        o.out = file_;
        o.inPlace = inPlace;
        // The clock reads this object's member through the captured pointer, so a MirrorOutput has
        // to stay in place and outlive the mirrors made from its options.
        o.clock = [this] { return now; };
        o.barWidth = 10;
        // Cancels at once, so no test waits for real input by accident. Tests about answers
        // replace it, or set it to null to reach the device profile.
        o.resolver = [](const device::DialogRequest&, const std::atomic<bool>&) {
            return device::DialogAnswer::Cancel;
        };
        return o;
    }
    std::string Text() {
        // The same stream is written and read back. It has to be flushed and repositioned before
        // reading, or buffered output would be missed.
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        // Puts the position back at the end, so what the mirror writes next is appended. This lets
        // a test read the text halfway and again at the end.
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    // Lets the engine log write into the same file, so a test can check how log lines and progress
    // lines interleave.
    std::FILE* File() const { return file_; }
    double now = 0;

  private:
    std::FILE* file_;
};

MessageStruct Download(std::int64_t received, std::int64_t total) {
    return {Message::Download, {received, total}};
}

// Counting line feeds gives finished lines, and counting carriage returns gives in-place redraws.
std::size_t Count(const std::string& s, char c) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

class TerminalMirrorOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { shell::StrConstants::CreateInstance(1); }
};

TEST_F(TerminalMirrorOutputTest, PlainLinesComeOncePerWholePercentAtMost) {
    MirrorOutput out;
    TerminalMirror mirror(out.Options(false));
    mirror.OnMessage({Message::CheckVersion, {}});
    // 10000 blocks, a second apart: the interval never holds a line back, the percent does.
    const std::int64_t total = 10000;
    // Sends 10001 messages, 100 for each percent below the last, so nearly all of them must be
    // swallowed by the percent rule.
    for (std::int64_t i = 0; i <= total; ++i) {
        out.now += 1;
        mirror.OnMessage(Download(i, total));
    }
    mirror.OnMessage({Message::DownloadSucc, {std::string("1to2.zip")}});
    const std::string text = out.Text();
    EXPECT_EQ(Count(text, '\r'), 0u);
    // One line for the check, one for each percent from 0 to 100, which makes 101, and one for the
    // end of the download: 103 in all.
    EXPECT_EQ(mirror.LinesWritten(), 1u + 101u + 1u) << text.substr(0, 400);
    EXPECT_NE(text.find("Checking update\n"), std::string::npos);
    EXPECT_NE(text.find("[##########] 100% 9.77 KiB / 9.77 KiB"), std::string::npos);
    EXPECT_NE(text.find("\nDownloaded\n"), std::string::npos);
}

TEST_F(TerminalMirrorOutputTest, PlainLinesAreThrottledInTime) {
    MirrorOutput out;
    TerminalMirror mirror(out.Options(false));
    // 100 percent in one virtual second: only about two lines a second, plus the end.
    for (int i = 0; i <= 100; ++i) {
        // The 101 messages span 1.01 seconds of the test clock, and each brings a new whole
        // percent, so here only the time interval can hold lines back. The bounds leave room for
        // rounding at its edges.
        out.now += 0.01;
        mirror.OnMessage(Download(i, 100));
    }
    EXPECT_LE(mirror.LinesWritten(), 4u);
    EXPECT_GE(mirror.LinesWritten(), 2u);
    EXPECT_NE(out.Text().find("100%"), std::string::npos) << "the end always shows";
}

TEST_F(TerminalMirrorOutputTest, InPlaceRedrawsOneLineAndShowsRateAndTimeLeft) {
    MirrorOutput out;
    TerminalMirror mirror(out.Options(true));
    mirror.OnMessage(Download(0, 4000000));
    // The clock moves before the second message, since the rate comes from bytes over elapsed
    // time: 1000000 in 2 seconds is 500000 B/s or 488.28 KiB/s, and the remaining 3000000 take 6
    // seconds. A quarter of 10 cells is 2.5, drawn as 2.
    out.now += 2;
    mirror.OnMessage(Download(1000000, 4000000));  // 500000 B/s, 6 s left
    const std::string mid = out.Text();
    EXPECT_EQ(Count(mid, '\n'), 0u) << "redrawn in place";
    // Two messages, two redraws, each with its own carriage return and no line feed while the
    // download goes on.
    EXPECT_EQ(Count(mid, '\r'), 2u);
    EXPECT_NE(mid.find("Downloading resources [##--------]  25% 976.56 KiB / 3.81 MiB  488.28 "
                       "KiB/s  0:06 left"),
              std::string::npos)
        << mid;
    out.now += 6;
    mirror.OnMessage(Download(4000000, 4000000));
    mirror.OnMessage({Message::Unzip, {0.5}});
    mirror.OnMessage({Message::Unzip, {1.0}});
    mirror.OnMessage({Message::Finish, {}});
    const std::string text = out.Text();
    EXPECT_NE(text.find("Preparing resources [#####-----] 50.00% unpacking"), std::string::npos);
    // The escape sequence erases the rest of the terminal line, so a shorter text leaves no tail
    // of a longer one. The line feed comes only when the final message closes the progress line.
    EXPECT_NE(text.find("100.00% unpacking\x1b[K\nUpdate completed\n"), std::string::npos) << text;
}

TEST_F(TerminalMirrorOutputTest, ALogLineEndsTheOpenProgressLineFirst) {
    MirrorOutput out;
    // Console level and stream are global to the log, so the level is kept here and put back below
    // for the tests that follow.
    const engine::LogLevel level = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleStream(out.File());
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    {
        // The inner block ends the mirror while the log still writes to the file, which shows that
        // logging goes on working without it.
        TerminalMirror mirror(out.Options(true));
        mirror.OnMessage(Download(1000, 4000));
        engine::Log::Info("a line from the job");
        out.now += 1;
        mirror.OnMessage(Download(2000, 4000));
    }
    engine::Log::Info("after the mirror");
    // Has to happen before the file is closed at the end of the test, or the log would keep a
    // pointer to a closed stream.
    engine::Log::SetConsoleStream(nullptr);
    engine::Log::SetConsoleLevel(level);
    const std::string text = out.Text();
    // The open progress line is ended first, the log line stands alone, and the next progress
    // starts with a fresh carriage return.
    EXPECT_NE(text.find("left\x1b[K\n[I] a line from the job\n\r"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << "one line break, not two: " << text;
    EXPECT_NE(text.find("[I] after the mirror"), std::string::npos) << text;
}

// ---- dialogs ----

class TerminalMirrorDialogTest : public ::testing::Test {
  protected:
    // Takes the world's options so that derived fixtures can start the same scene with another
    // device profile.
    explicit TerminalMirrorDialogTest(testsupport::ShellWorld::Options options = {})
        : env(options) {}
    // Installs a real dialog under the scene's UI root, because the tests check its visibility and
    // which callback runs. A failed assertion here keeps the test body from running.
    void SetUp() override {
        engine::SceneObject* init = engine::SceneObject::Create("init");
        engine::SceneObject* root =
            engine::SceneObject::Create("RootUIContainer", engine::TransformKind::Rect);
        root->GetTransform().SetParent(&init->GetTransform(), false);
        ASSERT_NE(shell::DefaultConfirmDialog::Install(), nullptr);
    }
    // The dialog is a singleton, so it is removed after each test, while the world it was
    // installed in still exists.
    void TearDown() override { ConfirmDialog::Destroy(); }

    // Polls a frame at a time until the dialog is answered (the answer thread has its own pace,
    // automatic answers the engine clock's).
    bool PollUntil(TerminalMirror& mirror, const std::function<bool()>& done) {
        // The limit turns a lost answer into a failed expectation instead of a hang. The second
        // look at the condition, right after Poll, avoids running another frame once the answer
        // has been pressed.
        for (int i = 0; i < 5000 && !done(); ++i) {
            mirror.Poll();
            if (done()) break;
            env.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    testsupport::ShellWorld env;
    MirrorOutput out;
    // These count presses rather than note them, so a button pressed twice fails the test too.
    int ok = 0;
    int cancel = 0;
};

TEST_F(TerminalMirrorDialogTest, TheAnswerPressesTheMatchingButton) {
    struct Case {
        device::DialogAnswer answer;
        bool oneButton;
        int ok, cancel;
    };
    // With two buttons each answer has its own. With one button there is nothing to cancel, so
    // both Close and Cancel press OK; otherwise the dialog would stay open.
    for (const Case& c : {Case{device::DialogAnswer::Confirm, false, 1, 0},
                          Case{device::DialogAnswer::Cancel, false, 0, 1},
                          Case{device::DialogAnswer::Close, true, 1, 0},
                          Case{device::DialogAnswer::Cancel, true, 1, 0}}) {
        // The counters belong to the fixture and each round expects exact values, so they start
        // again from zero.
        ok = cancel = 0;
        TerminalMirror::Options o = out.Options(false);
        o.resolver = [&c](const device::DialogRequest& r, const std::atomic<bool>&) {
            EXPECT_EQ(r.kind,
                      c.oneButton ? device::DialogKind::Submit : device::DialogKind::Confirm);
            EXPECT_EQ(r.message, "Download failed");
            return c.answer;
        };
        TerminalMirror mirror(o);
        if (c.oneButton)
            ConfirmDialog::Show("Download failed", [this] { ++ok; });
        else
            ConfirmDialog::Show(
                "Download failed", [this] { ++ok; }, [this] { ++cancel; }, "OK", "Cancel",
                "Warning");
        EXPECT_TRUE(PollUntil(mirror, [&] { return !ConfirmDialog::instance->visible(); }));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cancel, c.cancel);
    }
    EXPECT_NE(out.Text().find("[Warning] Download failed\n"), std::string::npos);
}

TEST_F(TerminalMirrorDialogTest, AReplacedOrClosedDialogDropsItsPendingAnswer) {
    std::atomic<int> asked{0};
    TerminalMirror::Options o = out.Options(false);
    // The first request waits like a person at the prompt until it is given up.
    o.resolver = [&asked](const device::DialogRequest& r, const std::atomic<bool>& dismissed) {
        ++asked;
        if (r.message == "first") {
            // Waits up to about ten seconds for the mirror to give the request up, so a missing
            // dismissal can't block the test forever.
            for (int i = 0; i < 10000 && !dismissed.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Confirm is returned even after the dismissal, on purpose: if the mirror failed to
            // drop this late answer, firstOk would no longer be 0.
            return device::DialogAnswer::Confirm;
        }
        return device::DialogAnswer::Cancel;
    };
    int firstOk = 0;
    {
        TerminalMirror mirror(o);
        ConfirmDialog::Show(
            "first", [&] { ++firstOk; }, [] {});
        // Showing the second dialog replaces the first while its resolver is still waiting, and
        // only the second one's cancel may run.
        ConfirmDialog::Show(
            "second", [] {}, [this] { ++cancel; });
        EXPECT_TRUE(PollUntil(mirror, [&] { return cancel == 1; }));
        EXPECT_EQ(firstOk, 0) << "the first dialog's answer is dropped";

        ConfirmDialog::Show(
            "first", [&] { ++firstOk; }, [] {});
        ConfirmDialog::Close();  // closed by the app before any answer
        mirror.Poll();
        EXPECT_EQ(firstOk, 0);
    }  // the mirror gives up the waiting prompt and joins its thread
    // Read after the mirror is gone, when no thread can change the numbers. The three shows gave
    // three questions, the closed one included.
    EXPECT_EQ(asked.load(), 3);
    EXPECT_EQ(firstOk, 0);
}

TEST_F(TerminalMirrorDialogTest, TheSameDialogShownAgainIsAskedOnce) {
    std::atomic<int> asked{0};
    std::atomic<bool> release{false};
    TerminalMirror::Options o = out.Options(false);
    o.resolver = [&](const device::DialogRequest&, const std::atomic<bool>& dismissed) {
        ++asked;
        // Holds the first question open until all three shows have been made. An earlier answer
        // would close the dialog and make the next show a new question.
        for (int i = 0; i < 10000 && !release.load() && !dismissed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return device::DialogAnswer::Confirm;
    };
    TerminalMirror mirror(o);
    for (int i = 0; i < 3; ++i)
        ConfirmDialog::Show(
            "use mobile data?", [this] { ++ok; }, [this] { ++cancel; });
    release = true;
    EXPECT_TRUE(PollUntil(mirror, [&] { return ok > 0; }));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(ok, 1);
    // Two line feeds prove that the repeated shows printed nothing either.
    EXPECT_EQ(Count(out.Text(), '\n'), 2u) << "one question, one answer: " << out.Text();
}

// A message containing "mobile" is confirmed by the scripted entry; any other, such as "network
// failed", falls to the default, cancel.
class TerminalMirrorProfileTest : public TerminalMirrorDialogTest {
  protected:
    TerminalMirrorProfileTest()
        : TerminalMirrorDialogTest(testsupport::ShellWorld::Options().Device(
              R"({"dialogs": {"answers": [{"match": "mobile", "answer": "confirm"}], "default": "cancel",
                              "terminal": false}})")) {}
};

TEST_F(TerminalMirrorProfileTest, TheDeviceProfileAnswersWhenNoResolverIsGiven) {
    device::Device phone(*env.app, device::DeviceOptions{false});
    TerminalMirror::Options o = out.Options(false);
    // Clears the cancelling resolver that MirrorOutput sets; with it in place the profile would
    // not be asked.
    o.resolver = nullptr;
    TerminalMirror mirror(o);
    ConfirmDialog::Show(
        "use mobile data?", [this] { ++ok; }, [this] { ++cancel; });
    // A scripted answer is known at once and pressed at the next frame start.
    mirror.Poll();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);
    ConfirmDialog::Show(
        "network failed", [this] { ++ok; }, [this] { ++cancel; });
    EXPECT_TRUE(PollUntil(mirror, [&] { return cancel > 0; }));
    EXPECT_EQ(ok, 1) << "the profile's default answer is cancel";
}

TEST_F(TerminalMirrorProfileTest, EveryDialogAndAnswerIsJournaledWithTheSideThatAnswered) {
    device::Device phone(*env.app, device::DeviceOptions{false});
    TerminalMirror::Options o = out.Options(false);
    o.resolver = nullptr;
    TerminalMirror mirror(o);
    ConfirmDialog::Show(
        "use mobile data?", [this] { ++ok; }, [this] { ++cancel; }, "OK", "Cancel", "Warning");
    // The first answer must be in before the second dialog is shown, or that dialog would replace
    // the first and the journal would lack an answer.
    EXPECT_TRUE(PollUntil(mirror, [&] { return ok > 0; }));
    ConfirmDialog::Show(
        "network failed", [this] { ++ok; }, [this] { ++cancel; }, "OK", "Cancel", "Warning");
    EXPECT_TRUE(PollUntil(mirror, [&] { return cancel > 0; }));
    const auto entries = phone.GetJournal().Find("ConfirmDialog");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].method, "Show");
    EXPECT_EQ(entries[0].args, base::Json::array({"confirm", "Warning", "use mobile data?"}));
    EXPECT_EQ(entries[1].method, "Answer");
    // An Answer entry carries the result of its Show entry as first argument, which ties the two
    // together, and ends with the side that answered: "profile" for a scripted match, "default"
    // for the fallback.
    EXPECT_EQ(entries[1].args, base::Json::array({entries[0].result, "Warning", "profile"}));
    EXPECT_EQ(entries[1].result, "confirm");
    EXPECT_EQ(entries[2].args[2], "network failed");
    EXPECT_EQ(entries[3].args, base::Json::array({entries[2].result, "Warning", "default"}));
    EXPECT_EQ(entries[3].result, "cancel");
    // Different results keep the two dialogs apart although they share a title.
    EXPECT_NE(entries[0].result, entries[2].result);
}

// A phone left alone that confirms every dialog, against a failure that comes back as soon as
// it is retried (a dead gateway).
class TerminalMirrorUnattendedTest : public TerminalMirrorDialogTest {
  protected:
    TerminalMirrorUnattendedTest()
        : TerminalMirrorDialogTest(testsupport::ShellWorld::Options().Device(
              R"({"dialogs": {"default": "confirm", "terminal": false}})")) {}
};

TEST_F(TerminalMirrorUnattendedTest, AutomaticAnswersComeFurtherAndFurtherApartUntilProgress) {
    device::Device phone(*env.app, device::DeviceOptions{false});
    TerminalMirror::Options o = out.Options(false);
    o.resolver = nullptr;
    TerminalMirror mirror(o);
    // The loop below never calls Poll itself; once attached, the mirror is driven by the runtime's
    // frames.
    mirror.AttachTo(*env.runtime);
    std::vector<double> pressed;
    bool failed = true;
    // 20 seconds of the engine's clock, the failure shown again right after each retry.
    auto run = [&](double seconds) {
        const double until = engine::Time::RealtimeSinceStartup() + seconds;
        while (engine::Time::RealtimeSinceStartup() < until) {
            // The callback only sets the flag, and the dialog is shown again from the loop on the
            // next frame, not from inside its own button press.
            if (failed) {
                failed = false;
                ConfirmDialog::Show(
                    "network failed",
                    [&] {
                        pressed.push_back(engine::Time::RealtimeSinceStartup());
                        failed = true;
                    },
                    [] {});
            }
            env.Frames(1);
            // Room for the answer's thread, so each answer is there by the next frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    run(20);
    // At 0, 1, 3, 7 and 15 s: not one a frame.
    ASSERT_GE(pressed.size(), 4u);
    // The pauses double, 1, 2, 4 and 8 seconds, so the sixth answer would come at 31 s, past the
    // end. Five are expected, with one either way allowed.
    EXPECT_LE(pressed.size(), 6u);
    // Compares each pause with the one before, which takes three times: for the first, 3 - 1 = 2
    // against 1 - 0 = 1.
    for (std::size_t i = 2; i < pressed.size(); ++i)
        EXPECT_GT(pressed[i] - pressed[i - 1], pressed[i - 1] - pressed[i - 2]) << i;

    // Progress of the update starts the pauses over: the next failure is answered at once.
    mirror.OnMessage(MessageStruct{Message::Download, {std::int64_t{20480}, std::int64_t{50000}}});
    // The dialog shown after the last press is still waiting out its long pause. Progress cuts
    // that short, and the next failure has to wait again, so three frames bring exactly one press.
    const std::size_t before = pressed.size();
    run(3 * testsupport::ShellWorld::kDt);
    EXPECT_EQ(pressed.size(), before + 1);
}

class TerminalMirrorDelayedProfileTest : public TerminalMirrorDialogTest {
  protected:
    TerminalMirrorDelayedProfileTest()
        : TerminalMirrorDialogTest(testsupport::ShellWorld::Options().Device(
              R"({"dialogs": {"answers": ["confirm"], "terminal": false, "delay": 0.2}})")) {}
};

TEST_F(TerminalMirrorDelayedProfileTest, TheProfilesDelayHoldsEvenAScriptedAnswerBack) {
    device::Device phone(*env.app, device::DeviceOptions{false});
    TerminalMirror::Options o = out.Options(false);
    o.resolver = nullptr;
    TerminalMirror mirror(o);
    // Taken before the dialog is shown, so the measured time can't come out shorter than the real
    // wait.
    const auto shown = std::chrono::steady_clock::now();
    ConfirmDialog::Show(
        "use mobile data?", [this] { ++ok; }, [this] { ++cancel; });
    mirror.Poll();
    EXPECT_EQ(ok, 0) << "not at the next frame: the answer waits for the delay";
    EXPECT_TRUE(PollUntil(mirror, [&] { return ok > 0; }));
    // Real time is measured, and only from below: a slow machine may take longer without failing
    // the test.
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(200));
    EXPECT_EQ(cancel, 0);
}

}  // namespace
