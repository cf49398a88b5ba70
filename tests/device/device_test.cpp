// The device as a whole: profile keys, reachability over time, host messages into the frame
// loop, main-thread actions, the engine-level URL and quit, and the journal file.

#include "device/device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>
#include <thread>

#include "device/android_host_classes.h"
#include "device/host_exception.h"
#include "device_test_util.h"
#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/engine_test_util.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace {

using devicetest::Mailbox;
using devicetest::Phone;
using engine::NetworkReachability;

// Each key is read twice here: once absent from the profile, to show its default, and once set, to
// show that the profile wins.
TEST(DeviceProfileKeys, DefaultsAndProfileValues) {
    {
        // The block ends this phone's life before the second one is built. A Device beside a
        // living one throws std::logic_error, as OneDevicePerProcess checks, so the two profiles
        // cannot overlap.
        Phone phone;
        auto& d = phone.Device();
        EXPECT_EQ(d.AppVersion(), "1.0.0");
        EXPECT_EQ(d.PackageName(), "com.game.brakmor_lua");
        EXPECT_FALSE(d.HasNotch());
        EXPECT_TRUE(d.IsAndroid());
        EXPECT_EQ(d.InternetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_EQ(device::Device::Current(), &d);
    }
    // Destroying the Device clears the process-wide pointer, which is what lets the next Phone be
    // built.
    EXPECT_EQ(device::Device::Current(), nullptr);
    Phone phone(R"({"platform": "ios", "appVersion": "3.1.0", "deviceId": "abc",
                    "localLanguage": "zh-Hant", "systemLanguage": "ChineseTraditional",
                    "internetReachability": "carrier"})");
    auto& d = phone.Device();
    EXPECT_FALSE(d.IsAndroid());
    EXPECT_EQ(d.AppVersion(), "3.1.0");
    EXPECT_EQ(d.DeviceId(), "abc");
    EXPECT_EQ(d.LocalLanguage(), "zh-Hant");
    EXPECT_EQ(d.GetSystemLanguage(), engine::SystemLanguage::ChineseTraditional);
    EXPECT_EQ(d.InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

// Phone writes the text to phone.json and then builds the App and the Device, so a bad value
// surfaces as an exception out of Phone's constructor. The message has to hold the general phrase,
// the file name and the offending key, all on one line.
TEST(DeviceProfileKeys, WrongValuesStopStartUpNamingTheFileAndTheKey) {
    struct Case {
        const char* profile;
        // Text that must occur in the error: mostly the key in its JSON quotes, or the kind of
        // entry where a list element has no key of its own.
        const char* mentions;
    };
    // Each row breaks one rule. A timeline entry, for example, needs both "at" and "reachability",
    // a time that is not negative, a known reachability and no further keys. The spelling "retrun"
    // is deliberate: an unknown key in a scripted answer is refused instead of being ignored.
    const Case cases[] = {
        {R"({"appVersion": 3})", "\"appVersion\""},
        {R"({"notch": "yes"})", "\"notch\""},
        {R"({"permissions": []})", "\"permissions\""},
        {R"({"permissions": {"android.permission.CAMERA": "maybe"}})", "android.permission.CAMERA"},
        {R"({"permissions": {"p": {"granted": 1}}})", "permission \"p\""},
        {R"({"permissionDelay": -1})", "\"permissionDelay\""},
        {R"({"dialogs": {"answers": ["yes"]}})", "dialog answer"},
        {R"({"dialogs": {"answers": [{"answer": "confirm", "matches": "x"}]}})", "dialog answer"},
        {R"({"dialogs": {"default": "ok"}})", "\"dialogs.default\""},
        {R"({"dialogs": {"terminal": 1}})", "\"dialogs.terminal\""},
        {R"({"dialogs": {"other": 1}})", "\"dialogs\""},
        {R"({"timeline": {}})", "\"timeline\""},
        {R"({"timeline": [{"at": 1}]})", "timeline entry"},
        {R"({"timeline": [{"at": -1, "reachability": "wifi"}]})", "timeline entry"},
        {R"({"timeline": [{"at": 1, "reachability": "lte"}]})", "timeline entry"},
        {R"({"timeline": [{"at": 1, "reachability": 2, "extra": 0}]})", "timeline entry"},
        {R"({"host": []})", "\"host\""},
        {R"({"host": {"com.game.X": 1}})", "\"com.game.X\""},
        // Names from the file are quoted as JSON: a line break stays in the one line.
        {R"({"permissions": {"a\nb": 1}})", R"(permission "a\nb")"},
        {R"({"host": {"com.game.X": {"m\nn": {"retrun": 1}}}})", R"("m\nn")"},
        {R"({"host": {"com.game.X": {"m": {"messages": [{"object": "A"}]}}}})", "messages"},
        {R"({"host": {"com.game.X": {"m": {"retrun": 1}}}})", "\"return\""},
    };
    for (const auto& c : cases) {
        // Only StartUpError is caught. Another exception type would leave the test body, and
        // GoogleTest would count that as a failure.
        try {
            Phone phone(c.profile);
            ADD_FAILURE() << "accepted " << c.profile;
        } catch (const engine::StartUpError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("malformed device profile"), std::string::npos) << what;
            EXPECT_NE(what.find("phone.json"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << c.profile << " -> " << what;
        }
    }
    // C++ runs no destructor for an object whose constructor threw, so a failing Device cannot
    // count on its destructor to clear the current pointer.
    EXPECT_EQ(device::Device::Current(), nullptr) << "a failed device leaves no current one";
}

// The refused second Device must leave the first one registered, so the pointer is compared again
// after the throw.
TEST(DeviceProfileKeys, OneDevicePerProcess) {
    Phone phone;
    EXPECT_THROW(device::Device(phone.App(), device::DeviceOptions{false}), std::logic_error);
    EXPECT_EQ(device::Device::Current(), &phone.Device());
}

// The entries are listed out of time order, 1.0 before 0.5, so they have to be applied by their
// "at" value and not by their place in the list.
TEST(Reachability, TheProfileTimelineChangesItAtFrameStartsOnTheFrameClock) {
    // Frames of 0.25 s: frame n begins at n * 0.25 s.
    Phone phone(R"({"internetReachability": "wifi", "timeline": [
        {"at": 1.0, "reachability": "wifi"},
        {"at": 0.5, "reachability": "carrier"},
        {"at": 1.5, "reachability": 0}
    ]})");
    // One sample is taken after each step, so seen[i] is the state during frame i + 1.
    std::vector<NetworkReachability> seen;
    for (int frame = 1; frame <= 7; ++frame) {
        phone.Frames(1);
        seen.push_back(phone.App().InternetReachability());
    }
    using R = NetworkReachability;
    // Frame 2 begins at 0.5 s and switches to carrier, frame 4 at 1.0 s goes back to wifi, and
    // frame 6 at 1.5 s loses the network. The frames between keep the last value.
    const std::vector<R> expected = {R::ReachableViaLocalAreaNetwork,
                                     R::ReachableViaCarrierDataNetwork,
                                     R::ReachableViaCarrierDataNetwork,
                                     R::ReachableViaLocalAreaNetwork,
                                     R::ReachableViaLocalAreaNetwork,
                                     R::NotReachable,
                                     R::NotReachable};
    EXPECT_EQ(seen, expected);
    // There is one journal entry for each timeline entry. The starting value from
    // "internetReachability" is not journaled as a change, or there would be four.
    auto changes = phone.Device().GetJournal().Find("Application", "SetInternetReachability");
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].args[0], "carrier");
    EXPECT_EQ(changes[0].frame, 2);
    // The profile gave this state as the number 0, but the journal writes it by name.
    EXPECT_EQ(changes[2].args[0], "none");
    EXPECT_EQ(changes[2].frame, 6);
}

// Ten additions of 0.1 in double arithmetic give 0.9999999999999999, just under 1.0. Frame 10 must
// still count as having reached the entry at 1.0 s, or the change would come a frame late.
TEST(Reachability, FrameStepsThatDoNotAddUpExactlyStillMeetTheirMoment) {
    Phone phone(R"({"timeline": [{"at": 1.0, "reachability": "carrier"}]})", 0.1);
    // Frame 9 begins at about 0.9 s, so whatever leeway the comparison allows must be smaller than
    // a whole frame.
    phone.Frames(9);
    EXPECT_EQ(phone.App().InternetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
    phone.Frames(1);
    EXPECT_EQ(phone.App().InternetReachability(),
              NetworkReachability::ReachableViaCarrierDataNetwork);
}

// The App and the Device must agree whichever of them is changed. No frame is stepped here: unlike
// timeline entries, a direct call takes effect at once.
TEST(Reachability, TheTestApiKeepsTheAppInStepFromAnyThread) {
    Phone phone;
    // Joining the thread before the check orders the write before the read, so the result does not
    // depend on timing.
    std::thread([&] {
        phone.Device().SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    }).join();
    EXPECT_EQ(phone.App().InternetReachability(),
              NetworkReachability::ReachableViaCarrierDataNetwork);
    // A change made on the App directly is what the device reports too.
    phone.App().SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(phone.Device().InternetReachability(), NetworkReachability::NotReachable);
}

// Records each host message with the frame and thread it arrived on.
struct Arrival {
    std::string method;
    std::string text;
    std::int64_t frame;
    std::thread::id thread;
};
// Points at the vector of the running HostMessages test and is null otherwise. The engine creates
// the listener, so this global is the listener's way to the fixture. It has no lock and relies on
// messages arriving on the thread that steps the frames.
std::vector<Arrival>* g_arrivals = nullptr;

// Host messages name their receiver by object and method text, so these methods are reached
// through the names registered below and not by a direct call.
class SignInListener : public engine::Behaviour {
  public:
    void OnGPlusSignIn(const std::string& text) { Note("OnGPlusSignIn", text); }
    void onPickPhoto(const std::string& text) { Note("onPickPhoto", text); }

  private:
    void Note(const char* method, const std::string& text) {
        // A listener that gets a message while no HostMessages test is running drops it.
        if (g_arrivals)
            g_arrivals->push_back(
                {method, text, engine::Time::FrameCount(), std::this_thread::get_id()});
    }
};

// The initialiser runs during static initialisation, so the component is registered before a test
// adds it. The bool only gives the lambda something to initialise.
const bool kRegistered = [] {
    // The message names must equal the "method" texts in the profiles below; a different spelling
    // would not reach the handler.
    engine::ComponentRegistry::Instance()
        .Register<SignInListener>("DeviceTestSignInListener")
        .Message("OnGPlusSignIn", &SignInListener::OnGPlusSignIn)
        .Message("onPickPhoto", &SignInListener::onPickPhoto);
    return true;
}();

// GoogleTest builds a new fixture for each test, so every test starts with an empty list. A Phone
// in the test body is destroyed before the fixture, so the global pointer is valid for the phone's
// whole life.
class HostMessages : public ::testing::Test {
  protected:
    HostMessages() { g_arrivals = &arrivals_; }
    ~HostMessages() override { g_arrivals = nullptr; }
    std::vector<Arrival> arrivals_;
};

// The path runs from the worker's host call to the scripted message, then into a queue that the
// next frame step delivers from, and at last to the registered method of the component.
TEST_F(HostMessages, AScriptedHostAnswerReachesTheComponentOnTheMainThreadInTheNextFrame) {
    Phone phone(R"({"host": {"com.game.framework.GPlusHelper": {"login": {"messages": [
        {"object": "PlatformUtils", "method": "OnGPlusSignIn",
         "text": {"isSuccess": true, "idToken": "tok", "gPlusId": "g1"}}
    ]}}}})");
    // The object's name has to match "object" in the profile, since that is how the message finds
    // its receiver.
    engine::SceneObject::Create("PlatformUtils")->AddComponent<SignInListener>();
    phone.Frames(2);
    // The call is made from a worker thread: the answer must still land on the main thread.
    std::thread([&] {
        phone.Device().Host().CallStatic(device::AndroidHostClasses::kGPlusHelper, "login");
    }).join();
    EXPECT_TRUE(arrivals_.empty()) << "nothing arrives outside a frame step";
    // Two frames were stepped before the call, so this is frame 3, the number expected below.
    phone.Frames(1);
    ASSERT_EQ(arrivals_.size(), 1u);
    EXPECT_EQ(arrivals_[0].method, "OnGPlusSignIn");
    // A JSON value given as "text" arrives as compact JSON. The keys keep the profile's order;
    // sorted by name, gPlusId would come first.
    EXPECT_EQ(arrivals_[0].text, R"({"isSuccess":true,"idToken":"tok","gPlusId":"g1"})");
    EXPECT_EQ(arrivals_[0].frame, 3);
    EXPECT_EQ(arrivals_[0].thread, std::this_thread::get_id());
    // The journal shows the call and then the message it sent back.
    auto entries = phone.Device().GetJournal().Entries();
    // Exactly two entries also means that stepping frames adds nothing to the journal by itself.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, "call");
    EXPECT_EQ(entries[1].kind, "message");
    // For a message entry the class field holds the name of the target object.
    EXPECT_EQ(entries[1].className, "PlatformUtils");
    EXPECT_EQ(entries[1].method, "OnGPlusSignIn");
}

// The delay counts from the call and not from the start of the phone: 0.25 s plus 0.5 s makes it
// due at 0.75 s, in frame 3. Counted from zero, it would already have arrived in frame 2.
TEST_F(HostMessages, ADelayedMessageArrivesAtTheFirstFrameAfterItsDelay) {
    Phone phone(R"({"host": {"com.game.framework.GalleryActivity": {"StartTakePhoto": {
        "messages": [{"object": "PlatformUtils", "method": "onPickPhoto",
                      "text": "/sdcard/p.png", "delay": 0.5}]}}}})");
    engine::SceneObject::Create("PlatformUtils")->AddComponent<SignInListener>();
    phone.Frames(1);  // now = 0.25 s
    phone.Device().Host().CallStatic(device::AndroidHostClasses::kGalleryActivity, "StartTakePhoto",
                                     phone.Device().CurrentActivity());
    phone.Frames(1);  // 0.5 s
    EXPECT_TRUE(arrivals_.empty());
    phone.Frames(1);  // 0.75 s: due
    ASSERT_EQ(arrivals_.size(), 1u);
    EXPECT_EQ(arrivals_[0].text, "/sdcard/p.png");
    EXPECT_EQ(arrivals_[0].frame, 3);
}

// No scene object is created, so the name cannot be resolved when the frame delivers the message.
// An exception out of the step would fail the test.
TEST_F(HostMessages, AMessageForAMissingObjectIsDroppedWithoutHarm) {
    Phone phone;
    phone.Device().SendHostMessage("Nobody", "OnGPlusSignIn", "{}");
    phone.Frames(1);
    EXPECT_TRUE(arrivals_.empty());
}

// The mailbox is still empty after the join, which shows that posting only queues the action; the
// frame step then runs it on the stepping thread.
TEST(MainThread, ActionsPostedFromOtherThreadsRunAtTheNextFrameStart) {
    Phone phone;
    Mailbox<std::thread::id> ran;
    std::thread([&] {
        phone.Device().RunOnMainThread([&] { ran.Put(std::this_thread::get_id()); });
    }).join();
    EXPECT_EQ(ran.Size(), 0u);
    phone.Frames(1);
    ASSERT_EQ(ran.Size(), 1u);
    EXPECT_EQ(*ran.Take(), std::this_thread::get_id());
}

// The throwing action is posted first on purpose: the counter can only reach 1 if the exception
// does not end the run through the queue.
TEST(MainThread, AThrowingActionIsReportedAndTheOthersStillRun) {
    Phone phone;
    int ran = 0;
    phone.Device().RunOnMainThread([] { throw std::runtime_error("boom"); });
    phone.Device().RunOnMainThread([&] { ++ran; });
    phone.Frames(1);
    EXPECT_EQ(ran, 1);
}

// The request returns before its callback runs. The callback comes in the next step on the test's
// own thread, so a plain vector without a lock is enough.
TEST(MainThread, TheAdvertisingIdentifierIsAnsweredOnTheMainThreadNextFrame) {
    Phone phone(R"({"advertisingId": "ad-1", "adTrackingEnabled": false})");
    std::vector<std::string> got;
    phone.Device().RequestAdvertisingIdentifier(
        [&](const std::string& id, bool tracking, const std::string& error) {
            // Folds the three arguments into one text, so "ad-1 off" checks the identifier, the
            // tracking flag and the empty error together.
            got.push_back(id + (tracking ? " on" : " off") + (error.empty() ? "" : " " + error));
        });
    EXPECT_TRUE(got.empty());
    phone.Frames(1);
    EXPECT_EQ(got, std::vector<std::string>{"ad-1 off"});
}

// Quit only records a request on the App, which the test can read back while everything keeps
// running.
TEST(Application, OpenUrlAndQuitAreJournaledAndQuitReachesTheApp) {
    Phone phone;
    phone.Device().OpenUrl("https://play.example/store");
    EXPECT_FALSE(phone.App().QuitRequested());
    phone.Device().Quit();
    EXPECT_TRUE(phone.App().QuitRequested());
    // Find with one argument filters by class alone; a second argument narrows it by method. The
    // size of 2 shows that these calls added nothing else under this name.
    auto e = phone.Device().GetJournal().Find("Application");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].method, "OpenURL");
    EXPECT_EQ(e[0].args, base::Json::array({"https://play.example/store"}));
    EXPECT_EQ(e[1].method, "Quit");
}

// The four rows come from an OpenUrl before the file was opened, a host call that worked, a host
// call that failed, and a reachability change.
TEST(JournalFile, HoldsEveryEntryAsOneJsonObjectPerLine) {
    Phone phone;
    auto& d = phone.Device();
    d.OpenUrl("https://a.example");  // before the file opens: written when it opens
    const auto file = phone.Dir() / "journal.jsonl";
    std::string error;
    ASSERT_TRUE(d.OpenJournalFile(file, &error)) << error;
    d.Host().CallStatic(device::AndroidHostClasses::kUrlHelper, "openURL", "https://b.example");
    // A failed call is journaled as well and becomes the third row, with its error text.
    EXPECT_THROW(d.Host().CallStatic("com.game.Missing", "m"), device::HostException);
    // Moves the frame count to 1, so the last row can show that an entry carries the frame it was
    // made in.
    phone.Frames(1);
    d.SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);

    // The journal is still open while the file is read, so each entry must have reached the file
    // by the time the call that made it returned.
    std::istringstream lines(testsupport::ReadFile(file));
    std::vector<base::Json> rows;
    for (std::string line; std::getline(lines, line);) {
        auto parsed = base::ParseJson(line);
        // Each line must parse alone; a raw line break inside an entry would split it and fail
        // here.
        ASSERT_TRUE(parsed) << line;
        rows.push_back(parsed.value);
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["method"], "OpenURL");
    EXPECT_EQ(rows[1]["class"], "com.game.utils.URLHelper");
    EXPECT_EQ(rows[1]["signature"], "(Ljava/lang/String;)V");
    EXPECT_EQ(rows[1]["args"], base::Json::array({"https://b.example"}));
    EXPECT_EQ(rows[1]["thread"], "main");
    EXPECT_EQ(rows[2]["error"], "java.lang.ClassNotFoundException: com.game.Missing");
    EXPECT_EQ(rows[3]["kind"], "reachability");
    EXPECT_EQ(rows[3]["frame"], 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Numbering starts at 1 and has no gaps, so row 0 holds seq 1.
        EXPECT_EQ(rows[i]["seq"], i + 1);
        // These keys are present even where they have little to say, such as "result" on the
        // failed call.
        for (const char* key : {"time", "thread", "kind", "class", "method", "args", "result"})
            EXPECT_TRUE(rows[i].contains(key)) << key << " in line " << i;
    }
    // The same entries written at once.
    ASSERT_TRUE(d.GetJournal().WriteJsonLines(phone.Dir() / "all.jsonl", &error)) << error;
    // Compares the bytes, so writing entry by entry and writing all at once must use the same
    // format.
    EXPECT_EQ(testsupport::ReadFile(phone.Dir() / "all.jsonl"), testsupport::ReadFile(file));
    // Missing parent directories are not created: opening fails, returns false and fills in the
    // error text.
    EXPECT_FALSE(d.OpenJournalFile(phone.Dir() / "no" / "such" / "dir.jsonl", &error));
    EXPECT_NE(error.find("cannot open device journal"), std::string::npos);
}

// A full disk is imitated with the process's file size limit. The journal must warn once, stop
// writing the file and go on keeping entries in memory.
TEST(JournalFile, AFileThatStopsTakingWritesIsSaidOnceAndGivenUp) {
    Phone phone;
    auto& d = phone.Device();
    const auto file = phone.Dir() / "journal.jsonl";
    std::string error;
    ASSERT_TRUE(d.OpenJournalFile(file, &error)) << error;
    d.OpenUrl("https://a.example");
    enginetest::LogCapture log;
    // From here the file may not grow (as when the disk fills up).
    struct rlimit saved {};
    // The limit applies to the whole process, so the old value is kept to be put back afterwards.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error that the journal can handle.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, which is what allows the
    // process to raise the soft one again.
    small.rlim_cur = std::filesystem::file_size(file);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The first of these five writes fails and brings the warning; the other four must stay quiet.
    for (int i = 0; i < 5; ++i) d.OpenUrl("https://b.example/" + std::to_string(i));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    // The checks come after the limit and the handler are restored, because a failed ASSERT
    // returns at once and would otherwise leave both in place for later tests.
    const auto warnings = log.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the device journal " + file.string() + " cannot be written"),
              std::string::npos)
        << warnings[0];
    // One entry from before the limit and five from the loop make 6.
    EXPECT_EQ(d.GetJournal().Find("Application", "OpenURL").size(), 6u) << "memory keeps all";
}

}  // namespace
