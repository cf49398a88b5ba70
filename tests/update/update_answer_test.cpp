// The update and client-version answers are refused whole when anything in them is unusable,
// so a bad answer never reaches the download job.

#include <gtest/gtest.h>

#include <string>

#include "update/update_answer.h"

namespace {

using shell::UpdateAnswer;

// Checks the two parsers of UpdateAnswer on literal JSON bodies. Parse reads the package answer
// and ParseClientMin the client-version answer; both return an empty result and fill the error
// text when they refuse. The good answer here gives one size as a number and one as text, and one
// file in a subfolder, since all of these must be accepted. The refusal tests then check for both
// signs of failure, the empty result and the message.
const std::string kGood =
    R"({"host":"http://h/p/","current":{"resversion":3},)"
    R"("resources":[{"file":"1to2.zip","size":100,"md5":"ab"},{"file":"sub/full3.zip","size":"0","md5":"cd"}]})";

TEST(UpdateAnswer, ReadsHostVersionAndPackagesInOrder) {
    std::string error;
    const auto a = UpdateAnswer::Parse(kGood, &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->host, "http://h/p/");
    EXPECT_EQ(a->resversion, 3);
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(a->resources.size(), 2u);
    EXPECT_EQ(a->resources[0].file, "1to2.zip");
    EXPECT_EQ(a->resources[0].size, 100);
    EXPECT_EQ(a->resources[0].md5, "ab");
    EXPECT_EQ(a->resources[1].file, "sub/full3.zip");
    EXPECT_EQ(a->resources[1].size, 0);
    // An empty host and an empty list are valid, unlike missing ones, which the next test expects
    // to be refused.
    const auto empty =
        UpdateAnswer::Parse(R"({"host":"","current":{"resversion":1},"resources":[]})", &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->resources.empty());
}

TEST(UpdateAnswer, RefusesUnusableAnswers) {
    struct Case {
        const char* name;
        std::string body;
    };
    // Past the first two, each body is a small valid answer with one thing wrong, so a case points
    // at one rule. 2147483648 is one more than a signed 32-bit number holds. In "a/../../x" the
    // first ".." only undoes "a" and the second climbs out of the folder, so looking at the start
    // of the name is not enough.
    const Case cases[] = {
        {"not json", "<html>502</html>"},
        {"not an object", "[1,2]"},
        {"no host", R"({"current":{"resversion":3},"resources":[]})"},
        {"host not text", R"({"host":5,"current":{"resversion":3},"resources":[]})"},
        {"no current", R"({"host":"h","resources":[]})"},
        {"current without resversion", R"({"host":"h","current":{},"resources":[]})"},
        {"resversion not a number", R"({"host":"h","current":{"resversion":"x"},"resources":[]})"},
        {"no resources", R"({"host":"h","current":{"resversion":3}})"},
        {"resources not a list", R"({"host":"h","current":{"resversion":3},"resources":{}})"},
        {"negative size",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"a.zip","size":-1,"md5":"x"}]})"},
        {"size past 32 bits",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"a.zip","size":2147483648,"md5":"x"}]})"},
        {"parent escape",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"../x","size":1,"md5":"x"}]})"},
        {"inner escape",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"a/../../x","size":1,"md5":"x"}]})"},
        {"absolute",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"/etc/x","size":1,"md5":"x"}]})"},
        {"backslash",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"..\\x","size":1,"md5":"x"}]})"},
        {"empty name",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"","size":1,"md5":"x"}]})"},
        {"no md5",
         R"({"host":"h","current":{"resversion":3},"resources":[{"file":"a.zip","size":1}]})"},
        {"entry not an object", R"({"host":"h","current":{"resversion":3},"resources":["a.zip"]})"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so that a message left by an earlier one can't pass for
        // this one's.
        std::string error;
        EXPECT_FALSE(UpdateAnswer::Parse(c.body, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(UpdateAnswer, ClientMinIsAnIntegerOrIntegerText) {
    std::string url, error;
    EXPECT_EQ(UpdateAnswer::ParseClientMin(R"({"MIN":150,"URL":"https://s"})", &url, &error), 150);
    EXPECT_EQ(url, "https://s");
    EXPECT_EQ(UpdateAnswer::ParseClientMin(R"({"MIN":"200"})", &url, &error), 200);
    EXPECT_EQ(url, "");
    // 1e99 is valid JSON but fits no integer, so it must be refused, not cut to some other
    // minimum.
    for (const char* bad : {R"({"URL":"https://s"})", R"({"MIN":"abc"})", R"({"MIN":null})", "nope",
                            R"({"MIN":1e99})"}) {
        // The string is shared by all the calls, so it is emptied to prove that this refusal wrote
        // its own message.
        error.clear();
        EXPECT_FALSE(UpdateAnswer::ParseClientMin(bad, &url, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
