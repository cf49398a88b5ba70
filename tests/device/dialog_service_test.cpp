// Native dialogs: scripted answers, the default, labels, dismissal, and the terminal prompt.

#include "device/dialog_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "device/terminal_dialog_answerer.h"
#include "device_test_util.h"

namespace {

using device::DialogAnswer;
using device::DialogKind;
using device::DialogRequest;
using devicetest::Mailbox;
using devicetest::Phone;

// What the callback saw, carried across to the test thread, where it can be checked.
struct Got {
    DialogAnswer answer;
    std::thread::id thread;
};

// Turns the callback into a plain return value: it shows the dialog, then blocks until the
// callback has put the answer into the mailbox. Do not call it from the ui thread, which has to be
// free to deliver that answer.
DialogAnswer Ask(device::Device& d, DialogKind kind, const std::string& title,
                 const std::string& message) {
    Mailbox<Got> box;
    // The three empty fields are the confirm, cancel and close labels; leaving them empty lets the
    // service fill in its own.
    d.Dialogs().Show({kind, title, message, {}, {}, {}}, [&](DialogAnswer a) {
        box.Put({a, std::this_thread::get_id()});
    });
    auto got = box.Take();
    // GoogleTest's ASSERT macros need a function returning void, so a missing answer is thrown
    // instead, and it fails the calling test.
    if (!got) throw std::runtime_error("no dialog answer arrived");
    EXPECT_NE(got->thread, std::this_thread::get_id()) << "answers come on the ui thread";
    return got->answer;
}

// The phone's profile has no script and Device is told not to ask the terminal, so only the
// built-in default is left. A Submit dialog gets Cancel too.
TEST(Dialogs, WithoutScriptedAnswersTheDefaultIsCancel) {
    Phone phone;
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Confirm, "T", "Use mobile data?"),
              DialogAnswer::Cancel);
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Submit, "T", "No storage"), DialogAnswer::Cancel);
}

// The profile's default is set to confirm, unlike the built-in cancel, so the last check can tell
// that the profile's value was used.
TEST(Dialogs, ScriptedAnswersMatchByTextAndAreUsedUpInOrder) {
    // An answer is either an object with a "match" text or a bare word, which matches every
    // dialog. Without "repeat", an entry serves one dialog.
    Phone phone(R"({"dialogs": {"answers": [
        {"match": "mobile", "answer": "confirm", "repeat": true},
        "confirm",
        {"match": "[301]", "answer": "cancel"}
    ], "default": "confirm"}})");
    auto& d = phone.Device();
    // The first unused entry that matches wins, in list order: the catch-all comes before the
    // "[301]" entry and is used up by the first dialog.
    EXPECT_EQ(Ask(d, DialogKind::Confirm, "T", "Failed [301]"), DialogAnswer::Confirm);
    // The bare "confirm" is spent, so the same text now falls through to the "[301]" entry.
    EXPECT_EQ(Ask(d, DialogKind::Confirm, "T", "Failed [301]"), DialogAnswer::Cancel);
    // The repeating entry matches the title or the message, every time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ask(d, DialogKind::Confirm, "Use mobile data", "?"), DialogAnswer::Confirm);
    // The one left is the repeating entry, which is not used up by the three dialogs above.
    EXPECT_EQ(d.Dialogs().Scripted().Remaining(), 1u);
    // Nothing left that matches: the profile's default.
    EXPECT_EQ(Ask(d, DialogKind::Confirm, "T", "Failed [302]"), DialogAnswer::Confirm);
}

// A Confirm dialog turns Close into Cancel, and a Submit dialog turns Confirm into Close, so one
// scripted word can serve both kinds. Cancel passes through unchanged.
TEST(Dialogs, AnswersAreFittedToTheDialogsButtons) {
    struct Case {
        DialogAnswer given;
        DialogKind kind;
        DialogAnswer expected;
    };
    const Case cases[] = {
        {DialogAnswer::Confirm, DialogKind::Confirm, DialogAnswer::Confirm},
        {DialogAnswer::Cancel, DialogKind::Confirm, DialogAnswer::Cancel},
        {DialogAnswer::Close, DialogKind::Confirm, DialogAnswer::Cancel},
        {DialogAnswer::Confirm, DialogKind::Submit, DialogAnswer::Close},
        {DialogAnswer::Close, DialogKind::Submit, DialogAnswer::Close},
        {DialogAnswer::Cancel, DialogKind::Submit, DialogAnswer::Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device::FitAnswer(c.given, c.kind), c.expected)
            << device::DialogAnswerName(c.given) << " on " << device::DialogKindName(c.kind);
    }
    // The loop checked the function alone; this checks that the service applies it to a scripted
    // answer.
    Phone phone(R"({"dialogs": {"answers": ["confirm"]}})");
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Submit, "T", "m"), DialogAnswer::Close);
}

// Records what it was asked and answers with a fixed value.
class FakeAnswerer : public device::DialogAnswerer {
  public:
    // An empty answer means that this answerer has no opinion and the service should fall back to
    // the default.
    explicit FakeAnswerer(std::optional<DialogAnswer> answer) : answer_(answer) {}
    // Runs on the dialog side while the test reads from its own thread, hence the lock. The
    // dismissed flag is ignored, as the answer comes at once.
    std::optional<DialogAnswer> Answer(const DialogRequest& r, const std::atomic<bool>&) override {
        std::lock_guard lock(mutex_);
        asked.push_back(r);
        return answer_;
    }
    // Returns a copy made under the lock, so the caller can look through it without holding the
    // mutex.
    std::vector<DialogRequest> Asked() {
        std::lock_guard lock(mutex_);
        return asked;
    }

  private:
    std::mutex mutex_;
    std::vector<DialogRequest> asked;
    std::optional<DialogAnswer> answer_;
};

TEST(Dialogs, TheInteractiveAnswererComesAfterTheScriptAndGetsTheButtonLabels) {
    // The single scripted entry matches the first dialog only, which leaves the second one for the
    // fake.
    Phone phone(R"({"dialogs": {"answers": [{"match": "scripted", "answer": "cancel"}]}})");
    auto& dialogs = phone.Device().Dialogs();
    auto fake = std::make_shared<FakeAnswerer>(DialogAnswer::Confirm);
    dialogs.SetInteractiveAnswerer(fake);
    dialogs.SetButtonLabels("Okay", "Nope", "Close it");
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Confirm, "T", "scripted"), DialogAnswer::Cancel);
    // A scripted answer ends the search, so the interactive answerer is not even asked.
    EXPECT_TRUE(fake->Asked().empty());
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Confirm, "Title", "ask me"), DialogAnswer::Confirm);
    // Ask has returned, so the request was recorded before this copy is taken.
    auto asked = fake->Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Title");
    EXPECT_EQ(asked[0].message, "ask me");
    // Ask passed empty labels; these texts come from SetButtonLabels, filled in before the
    // answerer sees the request.
    EXPECT_EQ(asked[0].confirmLabel, "Okay");
    EXPECT_EQ(asked[0].cancelLabel, "Nope");
    EXPECT_EQ(asked[0].closeLabel, "Close it");
    // An answerer without an opinion leaves it to the default.
    dialogs.SetInteractiveAnswerer(std::make_shared<FakeAnswerer>(std::nullopt));
    // This profile sets no default, so the result is the built-in cancel.
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Confirm, "T", "m"), DialogAnswer::Cancel);
}

TEST(Dialogs, ShowAndAnswerAreJournaled) {
    Phone phone(R"({"dialogs": {"answers": ["confirm"]}})");
    Ask(phone.Device(), DialogKind::Confirm, "BtnLabel_Title", "PermissionExplain");
    auto entries = phone.Device().GetJournal().Find("NativeDialog");
    // The journal is read as soon as Ask returns, so the Answer entry has to be written before the
    // callback is run.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].method, "Show");
    EXPECT_EQ(entries[0].args,
              base::Json::array({"confirm", "BtnLabel_Title", "PermissionExplain"}));
    EXPECT_EQ(entries[1].method, "Answer");
    EXPECT_EQ(entries[1].thread, "ui");
    EXPECT_EQ(entries[1].result, "confirm");
    // Show records the dialog's id as its result and Answer repeats it as its first argument,
    // which lets the two be paired when several dialogs are in the journal.
    EXPECT_EQ(entries[1].args[0], entries[0].result) << "the answer names the dialog's id";
}

// Blocks until released or dismissed, to hold a dialog open.
class HoldingAnswerer : public device::DialogAnswerer {
  public:
    // Reports its entry first, so a test can wait until the dialog is really open. It returns
    // Confirm even after a dismissal, which leaves it to the service to drop the answer.
    std::optional<DialogAnswer> Answer(const DialogRequest&,
                                       const std::atomic<bool>& dismissed) override {
        entered.Put(true);
        while (!dismissed.load() && !release.load()) std::this_thread::yield();
        return DialogAnswer::Confirm;
    }
    Mailbox<bool> entered;
    // Set by the test thread and polled on the dialog's thread, so it has to be atomic.
    std::atomic<bool> release{false};
};

TEST(Dialogs, ADismissedDialogNeverCallsBack) {
    Phone phone;
    auto holder = std::make_shared<HoldingAnswerer>();
    phone.Device().Dialogs().SetInteractiveAnswerer(holder);
    Mailbox<std::string> box;
    auto first =
        phone.Device().Dialogs().ShowConfirm("T", "first", [&](DialogAnswer) { box.Put("first"); });
    // Waits until the first dialog is being answered. Otherwise Dismiss might come before the
    // answerer was entered, and the test would check a different case.
    ASSERT_TRUE(holder->entered.Take());
    phone.Device().Dialogs().Dismiss(first);
    // Dialogs are answered one after another, so the first one's answer, had it been given,
    // would come before the second's.
    holder->release = true;
    // The holder is already released, so this dialog is answered as soon as its turn comes.
    phone.Device().Dialogs().ShowConfirm("T", "second", [&](DialogAnswer) { box.Put("second"); });
    // The mailbox hands out values in order, so a callback from the first dialog would show up
    // here as "first".
    EXPECT_EQ(box.Take(), "second");
    // Only the second dialog has an Answer entry; the first one ends with Dismiss in its place.
    EXPECT_EQ(phone.Device().GetJournal().Find("NativeDialog", "Answer").size(), 1u);
    EXPECT_EQ(phone.Device().GetJournal().Find("NativeDialog", "Dismiss").size(), 1u);
}

// The terminal prompt, driven through a pipe.
class Terminal : public ::testing::Test {
  protected:
    // The test types into in_[1] and the answerer reads in_[0]; the answerer prints to out_[1] and
    // the test reads out_[0].
    void SetUp() override {
        ASSERT_EQ(::pipe(in_), 0);
        ASSERT_EQ(::pipe(out_), 0);
    }
    // Ends that a test has already closed are set to -1 and skipped, so no descriptor is closed
    // twice.
    void TearDown() override {
        for (int fd : {in_[0], in_[1], out_[0], out_[1]})
            if (fd >= 0) ::close(fd);
    }
    // These short texts fit into the pipe's buffer, so they can be written before anyone reads and
    // no second thread is needed.
    void Type(const std::string& text) {
        ASSERT_EQ(::write(in_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // With the only write end closed, a read returns 0 once the typed bytes are used up, which the
    // answerer sees as end of input.
    void EndInput() {
        ::close(in_[1]);
        in_[1] = -1;
    }
    // The write end must be closed first, or the loop would block waiting for more output. Call
    // this after the last Answer, since the answerer prints to that same descriptor.
    std::string Printed() {
        ::close(out_[1]);
        out_[1] = -1;
        std::string s;
        char buf[512];
        ssize_t n;
        while ((n = ::read(out_[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        return s;
    }
    DialogRequest Confirm() const {
        return {DialogKind::Confirm, "Update", "Download now?", "Ok", "Later", "Close"};
    }

    int in_[2] = {-1, -1};
    int out_[2] = {-1, -1};
    std::atomic<bool> dismissed_{false};
};

// One answerer and one pipe serve all rows, so each Answer must use up exactly its own input; a
// line left over would answer the next row.
TEST_F(Terminal, ReadsTheAnswerForEachAcceptedSpelling) {
    struct Case {
        const char* typed;
        DialogAnswer expected;
    };
    // Blanks around the word and its case do not matter, and a button's own label counts, such as
    // "later" here. "maybe" is refused and asked again, so the last row takes two lines.
    const Case cases[] = {{"1\n", DialogAnswer::Confirm},       {" YES \n", DialogAnswer::Confirm},
                          {"ok\n", DialogAnswer::Confirm},      {"2\n", DialogAnswer::Cancel},
                          {"n\n", DialogAnswer::Cancel},        {"later\n", DialogAnswer::Cancel},
                          {"maybe\n1\n", DialogAnswer::Confirm}};
    device::TerminalDialogAnswerer term(in_[0], out_[1]);
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(term.Answer(Confirm(), dismissed_), c.expected) << c.typed;
    }
    const std::string shown = Printed();
    EXPECT_NE(shown.find("== Update =="), std::string::npos);
    EXPECT_NE(shown.find("Download now?"), std::string::npos);
    EXPECT_NE(shown.find("[1] Ok  [2] Later"), std::string::npos);
    // This text comes from the "maybe" row and shows that the repeated question names the actual
    // labels.
    EXPECT_NE(shown.find("Please answer 1 (Ok) or 2 (Later)"), std::string::npos);
}

// An empty line is an answer to a Submit dialog, while end of input is none at all: the result is
// empty, which leaves the choice to the default.
TEST_F(Terminal, SubmitTakesAnyLineAndEndOfInputGivesNoAnswer) {
    device::TerminalDialogAnswerer term(in_[0], out_[1]);
    DialogRequest submit{DialogKind::Submit, "T", "No storage", "", "", "Fine"};
    Type("\n");
    EXPECT_EQ(term.Answer(submit, dismissed_), DialogAnswer::Close);
    EndInput();
    EXPECT_EQ(term.Answer(Confirm(), dismissed_), std::nullopt);
    EXPECT_NE(Printed().find("[Enter] Fine"), std::string::npos);
}

// Nothing is typed and the write end stays open, so a plain blocking read would never return. The
// answerer has to watch the flag while it waits, whether the flag is set before or during the
// call.
TEST_F(Terminal, GivesUpWhenTheDialogIsDismissed) {
    device::TerminalDialogAnswerer term(in_[0], out_[1]);
    std::thread closer([&] { dismissed_ = true; });
    EXPECT_EQ(term.Answer(Confirm(), dismissed_), std::nullopt);
    closer.join();
}

TEST_F(Terminal, AnswersTheDeviceDialogsWhenPluggedIn) {
    Phone phone;
    phone.Device().Dialogs().SetInteractiveAnswerer(
        std::make_shared<device::TerminalDialogAnswerer>(in_[0], out_[1]));
    // The answer waits in the pipe before the dialog is shown; the answerer finds it there when it
    // starts reading.
    Type("1\n");
    EXPECT_EQ(Ask(phone.Device(), DialogKind::Confirm, "T", "m"), DialogAnswer::Confirm);
}

}  // namespace
