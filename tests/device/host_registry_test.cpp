// Host classes: signatures, built-in answers, scripted answers, errors and the journal.

#include "device/host_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <thread>

#include "device/android_host_classes.h"
#include "device/host_exception.h"
#include "device/host_signature.h"
#include "device_test_util.h"

namespace {

using device::AndroidHostClasses;
using device::HostException;
using device::HostObject;
using device::HostSignature;
using device::HostType;
using device::HostValue;
using devicetest::Phone;

// The texts follow JNI's form: parameter types in brackets, then one return type. "(*)V" is an
// addition that lists no parameters, so its count is 0.
TEST(HostSignatures, ParseWellFormedAndRejectMalformed) {
    struct Case {
        const char* text;
        bool ok;
        // Number of parameters, looked at only for the texts that should parse.
        std::size_t params;
    };
    // The row with five parameters holds an int, a String, a boolean, a byte array and a long; an
    // array counts as one however many brackets it has. Among the refused ones are a missing
    // return type, void as a parameter, an empty class name, a class name without its semicolon
    // and text after the return type.
    const Case cases[] = {
        {"()V", true, 0},
        {"(Ljava/lang/String;)V", true, 1},
        {"(ILjava/lang/String;Z[BJ)Ljava/lang/String;", true, 5},
        {"(*)V", true, 0},
        {"([[Landroid/app/Activity;)Z", true, 1},
        {"", false, 0},
        {"()", false, 0},
        {"(V)V", false, 0},
        {"(L;)V", false, 0},
        {"(Ljava/lang/String)V", false, 0},
        {"(I)VV", false, 0},
        {"(Q)V", false, 0},
        {"I)V", false, 0},
    };
    for (const auto& c : cases) {
        auto sig = HostSignature::Parse(c.text);
        EXPECT_EQ(sig.has_value(), c.ok) << c.text;
        // An unexpected failure to parse is already reported above; the check keeps the empty
        // optional from being read.
        if (sig && c.ok) {
            EXPECT_EQ(sig->Parameters().size(), c.params) << c.text;
        }
    }
}

// Primitive types must fit and objects are not mixed up with strings, but the registry does not
// know which class extends which.
TEST(HostSignatures, MatchArgumentsTheWayJniDoesWithoutClassHierarchies) {
    const HostObject activity{"com.game.GameActivity", 1};
    struct Case {
        const char* sig;
        std::vector<HostValue> args;
        bool accepts;
    };
    // HostValue() stands for null, which a String parameter accepts. An int may widen to a long,
    // but a long is refused where an int is wanted. The activity is accepted although its class,
    // com.game.GameActivity, is not the one in the signature.
    const Case cases[] = {
        {"(Ljava/lang/String;)V", {HostValue("x")}, true},
        {"(Ljava/lang/String;)V", {HostValue()}, true},
        {"(Ljava/lang/String;)V", {HostValue(3)}, false},
        {"(Ljava/lang/String;)V", {}, false},
        {"(ILjava/lang/String;)V", {HostValue(86), HostValue("138")}, true},
        {"(ILjava/lang/String;)V", {HostValue("86"), HostValue("138")}, false},
        {"(J)V", {HostValue(5)}, true},
        {"(I)V", {HostValue(std::int64_t{5})}, false},
        {"(Z)V", {HostValue(true)}, true},
        {"(D)V", {HostValue(1.5)}, true},
        {"(Landroid/app/Activity;)V", {HostValue(activity)}, true},
        {"(Landroid/app/Activity;)V", {HostValue("activity")}, false},
        {"(*)V", {HostValue("a"), HostValue(true), HostValue(2)}, true},
    };
    for (const auto& c : cases) {
        auto sig = HostSignature::Parse(c.sig);
        // Must stop the test on failure, because the next line reads the parsed signature.
        ASSERT_TRUE(sig) << c.sig;
        EXPECT_EQ(sig->Accepts(c.args), c.accepts)
            << c.sig << " with " << HostSignature::Of(c.args, HostType::Void);
    }
    // Of builds the signature from the values themselves: the dots of a class name become slashes,
    // and the result type is given separately because the arguments cannot show it.
    EXPECT_EQ(
        HostSignature::Of({HostValue(1), HostValue("s"), HostValue(activity)}, HostType::Boolean),
        "(ILjava/lang/String;Lcom/game/GameActivity;)Z");
}

// Nothing is scripted here; the registry's own methods read the device profile.
TEST(HostCalls, BuiltInAnswersComeFromTheProfile) {
    Phone phone(R"({"appVersion": "2.4.1", "notch": true, "systemLanguage": "Japanese",
                    "packageName": "com.game.test"})");
    auto& host = phone.Device().Host();
    const char* helper = AndroidHostClasses::kMobilerLuaHelper;
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getAppVersion"), "2.4.1");
    EXPECT_TRUE(host.CallStatic<bool>(helper, "isLiuhai"));
    // The profile sets only "systemLanguage", and the local language code is derived from it:
    // Japanese gives "ja".
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getLocalLanguage"), "ja");
    // An instance method is called through an object, here the current activity, and not through a
    // class name.
    EXPECT_EQ(host.Call<std::string>(phone.Device().CurrentActivity(), "getPackageName"),
              "com.game.test");
    EXPECT_FALSE(host.CallStatic<bool>(AndroidHostClasses::kGPlusHelper, "hasLogined"));
    // Loosely typed arguments are fine where the host takes them so.
    host.CallStatic(helper, "showContact", "u1", true, 7, 3, 2, "name", "vip@x");
}

// The same methods on an empty profile, which gives the values that the device falls back on.
TEST(HostCalls, DefaultPhoneAnswers) {
    Phone phone;
    auto& host = phone.Device().Host();
    const char* helper = AndroidHostClasses::kMobilerLuaHelper;
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getAppVersion"), "1.0.0");
    EXPECT_FALSE(host.CallStatic<bool>(helper, "isLiuhai"));
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getLocalLanguage"), "en");
    EXPECT_EQ(host.Call<std::string>(phone.Device().CurrentActivity(), "getPackageName"),
              "com.game.brakmor_lua");
}

// Five ways for a call to miss its target, each expected as the exception class that Java would
// raise and not as a silent default.
TEST(HostCalls, FaultsReachTheCallerAsJavaExceptions) {
    Phone phone;
    auto& host = phone.Device().Host();
    // Runs the call and returns the Java class of its exception, or a plain text if there was
    // none, so each case below is a single comparison.
    auto javaClassOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const HostException& e) {
            return e.JavaClass();
        }
        return "no exception";
    };
    EXPECT_EQ(javaClassOf([&] { host.CallStatic("com.game.Nope", "x"); }),
              "java.lang.ClassNotFoundException");
    // The method exists but takes a String. Lookup compares the whole signature, so an int
    // argument makes it a missing method and not a bad argument.
    EXPECT_EQ(javaClassOf([&] { host.CallStatic(AndroidHostClasses::kUrlHelper, "openURL", 5); }),
              "java.lang.NoSuchMethodError");
    EXPECT_EQ(javaClassOf([&] { host.CallStatic(AndroidHostClasses::kUrlHelper, "nothing"); }),
              "java.lang.NoSuchMethodError");
    // Asking for the wrong result type is a different method in JNI terms.
    EXPECT_EQ(javaClassOf([&] {
                  host.CallStatic<bool>(AndroidHostClasses::kMobilerLuaHelper, "getAppVersion");
              }),
              "java.lang.NoSuchMethodError");
    // A static method is not found through an instance call.
    EXPECT_EQ(javaClassOf([&] {
                  host.Call(HostObject{AndroidHostClasses::kUrlHelper, 9}, "openURL", "u");
              }),
              "java.lang.NoSuchMethodError");
    // Each of the five failures is in the journal, even where the class or the method does not
    // exist.
    auto errors = phone.Device().GetJournal().Entries();
    ASSERT_EQ(errors.size(), 5u);
    for (const auto& e : errors) EXPECT_FALSE(e.error.empty()) << e.method;
    EXPECT_EQ(errors[0].error, "java.lang.ClassNotFoundException: com.game.Nope");
}

// A scripted answer is used in place of the built-in method, including what that method would have
// done besides returning a value.
TEST(HostCalls, ScriptedAnswersReplaceTheBuiltInBehaviour) {
    // A bare value is the result itself, and an object can hold "return" or "throw". A result that
    // is a JSON object needs the "return" form, as a bare object is read as the answer's own keys.
    // An empty object returns nothing.
    Phone phone(R"({"host": {
        "com.game.framework.MobilerLuaHelper": {
            "getAppVersion": "9.9",
            "isLiuhai": {"return": true},
            "rate": {"throw": "java.lang.IllegalStateException: no store"},
            "quitGame": {}
        },
        "com.game.vendor.Sdk": {
            "getConfig": {"return": {"level": 3}},
            "count": 4
        }
    }})");
    auto& host = phone.Device().Host();
    const char* helper = AndroidHostClasses::kMobilerLuaHelper;
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getAppVersion"), "9.9");
    EXPECT_TRUE(host.CallStatic<bool>(helper, "isLiuhai"));
    try {
        host.CallStatic(helper, "rate");
        ADD_FAILURE() << "rate should have thrown";
    } catch (const HostException& e) {
        // The text after "throw" is split at the colon: the class is available alone, while what()
        // keeps the full text.
        EXPECT_EQ(e.JavaClass(), "java.lang.IllegalStateException");
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: no store");
    }
    host.CallStatic(helper, "quitGame");
    EXPECT_FALSE(phone.App().QuitRequested()) << "the scripted answer replaced the quit";
    // Classes the registry does not know, answered from the script alone; JSON results of a
    // string method come as JSON text.
    EXPECT_EQ(host.CallStatic<std::string>("com.game.vendor.Sdk", "getConfig", "any", 1),
              R"({"level":3})");
    // For a class known only from the script, the requested type decides how the value is
    // converted: 4 is fine as an int, but asking for a bool throws.
    EXPECT_EQ(host.CallStatic<int>("com.game.vendor.Sdk", "count"), 4);
    EXPECT_THROW(host.CallStatic<bool>("com.game.vendor.Sdk", "count"), HostException);
    // The test API does the same at run time, and null removes the answer again.
    host.SetAnswer(helper, "getAppVersion", "10.0");
    // The answer set at run time replaces "9.9" from the profile.
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getAppVersion"), "10.0");
    host.SetAnswer(helper, "getAppVersion", nullptr);
    // Removing the answer leads back to the built-in method and its default "1.0.0"; the profile's
    // scripted "9.9" does not return.
    EXPECT_EQ(host.CallStatic<std::string>(helper, "getAppVersion"), "1.0.0");
}

// A profile number answered for an int or a long is that number or a ClassCastException,
// never a wrapped-around value (5000000000 once came back as the int 705032704).
TEST(HostCalls, ScriptedNumbersOutsideTheResultTypeAreRefused) {
    struct Row {
        const char* json;
        HostType type;
        std::optional<HostValue> want;  // none: ClassCastException
    };
    // The rows stand on both sides of each limit. 9223372036854775808 is one above the largest
    // long and fits only an unsigned 64-bit number; 18446744073709551615 would turn into -1 if it
    // were simply cast to a long. The smallest int is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const Row rows[] = {
        {"2147483647", HostType::Int, HostValue(std::int32_t{2147483647})},
        {"-2147483648", HostType::Int, HostValue(std::int32_t{-2147483647 - 1})},
        {"2147483648", HostType::Int, std::nullopt},
        {"5000000000", HostType::Int, std::nullopt},
        {"-2147483649", HostType::Int, std::nullopt},
        {"5000000000", HostType::Long, HostValue(std::int64_t{5000000000})},
        {"9223372036854775807", HostType::Long, HostValue(std::int64_t{INT64_MAX})},
        {"9223372036854775808", HostType::Long, std::nullopt},
        {"18446744073709551615", HostType::Long, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const auto json = base::ParseJson(row.json).value;
        if (row.want) {
            // Conversion is tested directly, without a phone or a registry, so only the number and
            // the wanted type matter.
            EXPECT_EQ(HostValue::FromJson(json, row.type), *row.want);
            continue;
        }
        try {
            // The result is of no interest; the row passes only if this throws.
            HostValue::FromJson(json, row.type);
            ADD_FAILURE() << "accepted";
        } catch (const HostException& e) {
            EXPECT_EQ(e.JavaClass(), "java.lang.ClassCastException");
        }
    }
}

// The calls vary the thread, the frame and the argument types, so that each journal field has
// something to show.
TEST(HostCalls, TheJournalRecordsEveryCallWithThreadAndOutcome) {
    Phone phone;
    auto& host = phone.Device().Host();
    const HostObject activity = phone.Device().CurrentActivity();
    host.CallStatic(AndroidHostClasses::kUrlHelper, "init", activity);
    host.CallStatic(AndroidHostClasses::kUrlHelper, "openURL", "https://store.example/app");
    // The join fixes the order: this call is the third entry, and the next one cannot overtake it.
    std::thread([&] {
        host.CallStatic<std::string>(AndroidHostClasses::kMobilerLuaHelper, "getAppVersion");
    }).join();
    // Two steps separate the last call from the others, which is why it is expected in frame 2 and
    // the first one in frame 0.
    phone.Frames(2);
    host.CallStatic(AndroidHostClasses::kSmsLogin, "sendVerifyMsg", 86, "13800000000");

    auto e = phone.Device().GetJournal().Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].className, AndroidHostClasses::kUrlHelper);
    EXPECT_EQ(e[0].method, "init");
    // The journal holds the signature the method was declared with. One built from the argument
    // would name com/game/GameActivity.
    EXPECT_EQ(e[0].signature, "(Landroid/app/Activity;)V");
    // A host object is written as a JSON object whose "object" key holds its class name.
    EXPECT_EQ(e[0].args[0]["object"], "com.game.GameActivity");
    EXPECT_EQ(e[1].method, "openURL");
    EXPECT_EQ(e[1].args, base::Json::array({"https://store.example/app"}));
    EXPECT_EQ(e[1].thread, "main");
    EXPECT_EQ(e[2].thread, "other");
    EXPECT_EQ(e[2].result, "1.0.0");
    // Arguments keep their JSON types: 86 stays a number and the digits passed as text stay a
    // string.
    EXPECT_EQ(e[3].args, base::Json::array({86, "13800000000"}));
    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[3].frame, 2);
    // Starts at 1 because each entry is compared with the one before it. Sequence numbers rise by
    // exactly one, while times may be equal, as several calls can fall into one frame.
    for (std::size_t i = 1; i < e.size(); ++i) {
        EXPECT_EQ(e[i].seq, e[i - 1].seq + 1);
        EXPECT_GE(e[i].time, e[i - 1].time);
        EXPECT_EQ(e[i].kind, "call");
    }
}

// The built-in behaviour that the empty scripted answer suppressed above. The request shows on the
// App as soon as the call returns, with no frame stepped.
TEST(HostCalls, QuitGameAsksTheAppToQuit) {
    Phone phone;
    EXPECT_FALSE(phone.App().QuitRequested());
    phone.Device().Host().CallStatic(AndroidHostClasses::kMobilerLuaHelper, "quitGame");
    EXPECT_TRUE(phone.App().QuitRequested());
}

}  // namespace
