// The development server's update side, driven through the client's own HTTP code: the
// client-version answer, the update query's package list, package files with byte ranges, and
// each update fault switch as a client meets it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/md5.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace {

using namespace nettest;

// A linear congruential generator whose unsigned arithmetic wraps, so a given seed gives the same
// bytes on each run. Bits 16 to 23 are taken because the low bits of such a generator repeat after
// short periods.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// Turns the callback client into a blocking call by polling it on this thread. It gives up after
// 5000 polls of up to 2 ms, about ten seconds, and then returns a default result; callers check
// response before they read it.
base::HttpResult Get(const std::string& url) {
    base::HttpClient client;
    base::HttpResult out;
    bool done = false;
    base::HttpRequest req;
    req.url = url;
    client.Send(req, [&](base::HttpClient::RequestId, const base::HttpResult& r) {
        out = r;
        done = true;
    });
    for (int i = 0; i < 5000 && !done; ++i) client.Poll(std::chrono::milliseconds(2));
    return out;
}

// No response and a body that does not parse both come back as a null value, so a test that must
// tell them apart uses Get. The status code is not looked at here.
base::Json GetJson(const std::string& url) {
    const auto r = Get(url);
    if (!r.response) return nullptr;
    auto parsed = base::ParseJson(r.response->body);
    return parsed ? parsed.value : base::Json(nullptr);
}

// The body is kept beside the result because GetRange hands it over in pieces, through a callback.
struct Ranged {
    base::HttpClient::RangeResult result;
    std::string body;
};

// Blocks until the transfer ends. Both callbacks return true whatever arrives, so answers with
// 200, 206 and 416 all reach the caller for checking, and a broken transfer keeps the bytes that
// came before the break.
Ranged GetRange(const std::string& url, std::uint64_t offset, bool skipIgnored = false) {
    Ranged out;
    base::HttpClient::RangeRequest req;
    req.url = url;
    req.offset = offset;
    req.readTimeout = std::chrono::milliseconds(10000);
    req.skipIgnoredRange = skipIgnored;
    out.result = base::HttpClient::GetRange(
        req, [](const base::HttpClient::RangeHead&) { return true; },
        [&](const std::uint8_t* data, std::size_t size) {
            out.body.append(reinterpret_cast<const char*>(data), size);
            return true;
        });
    return out;
}

// A content directory with a full package (always listed) and a patch from version 2.
class DevServerUpdateTest : public ::testing::Test {
  protected:
    // Start writes the content files and returns the server's arguments, so the files exist before
    // the server is constructed. This relies on dir being declared before server, since members
    // are initialised in declaration order.
    DevServerUpdateTest() : server(Start(dir)) {}

    static std::vector<std::string> Start(const testsupport::TempDir& d) {
        const auto& root = d.Path();
        base::WriteAll(root / "full3.zip", RandomBytes(50000, 1));
        base::WriteAll(root / "2to3.zip", RandomBytes(777, 2));
        // Entries name only the file and, for a patch, the version it starts from. The size and
        // md5 that the tests find in the query's answer are added by the server.
        base::WriteAll(root / "update.json",
                       std::string_view(
                           R"({"resversion":3,"MIN":150,"URL":"https://store.example/brakmor",)"
                           R"("resources":[{"file":"full3.zip"},{"file":"2to3.zip","from":2}]})"));
        return {"--content", root.string()};
    }

    std::string Query(int resversion) const {
        return server.Service("update") +
               "?game=com.game.brakmor_lua&coreversion=1&cppversion=1&resversion=" +
               std::to_string(resversion);
    }
    std::string Package(const std::string& name) const { return server.Service("packages") + name; }
    std::string ClientVersion() const { return server.Service("client-version") + "?client=1"; }
    // A switch stays on until it is changed or reset, but each test has its own fixture and so its
    // own server. A failed ASSERT here leaves only this helper; the calling test runs on.
    void Switch(const std::string& query) {
        const auto r = Get(server.Control() + "?" + query);
        ASSERT_TRUE(r.response) << query;
        ASSERT_EQ(r.response->statusCode, 200) << r.response->body;
    }
    std::string File(const std::string& name) const {
        return base::ReadAllText(dir.Path() / name).Value();
    }

    // The order of these two members matters: dir is built first and destroyed last, so the server
    // is gone before its content directory is.
    testsupport::TempDir dir;
    DevServer server;
};

TEST_F(DevServerUpdateTest, QueryListsThePackagesLeadingToTheCurrentVersion) {
    const base::Json atOne = GetJson(Query(1));
    ASSERT_TRUE(atOne.is_object());
    EXPECT_EQ(atOne["host"], server.Service("packages"));
    EXPECT_EQ(atOne["current"]["resversion"], 3);
    ASSERT_EQ(atOne["resources"].size(), 1u);  // the patch needs version 2
    EXPECT_EQ(atOne["resources"][0]["file"], "full3.zip");
    EXPECT_EQ(atOne["resources"][0]["size"], 50000);
    EXPECT_EQ(atOne["resources"][0]["md5"],
              base::Md5::HexLower(base::Md5::Compute(File("full3.zip"))));

    // At version 2 the patch joins the full package instead of replacing it, in the order of
    // update.json.
    const base::Json atTwo = GetJson(Query(2));
    ASSERT_EQ(atTwo["resources"].size(), 2u);
    EXPECT_EQ(atTwo["resources"][1]["file"], "2to3.zip");
    EXPECT_EQ(atTwo["resources"][1]["size"], 777);

    // A client that is level with the server or ahead of it gets an empty list, not a missing one.
    // The is_array check is needed because a null value counts as empty too.
    for (int current : {3, 4}) {
        const base::Json answer = GetJson(Query(current));
        EXPECT_EQ(answer["current"]["resversion"], 3);
        EXPECT_TRUE(answer["resources"].is_array() && answer["resources"].empty()) << current;
    }
}

// The wrong checksum keeps the length of a real one, 32 digits, so a client can notice it only by
// comparing. The upper-case one is the right digest in other letters, and the comparison with
// HexUpper proves it.
TEST_F(DevServerUpdateTest, ChecksumSwitchGivesAWrongOrUpperCaseMd5) {
    const std::string md5 = base::Md5::HexLower(base::Md5::Compute(File("full3.zip")));
    Switch("md5=wrong");
    const std::string wrong = GetJson(Query(1))["resources"][0]["md5"];
    EXPECT_NE(wrong, md5);
    EXPECT_EQ(wrong.size(), 32u);
    Switch("md5=upper");
    const std::string upper = GetJson(Query(1))["resources"][0]["md5"];
    EXPECT_NE(upper, md5);
    EXPECT_EQ(base::Md5::HexUpper(base::Md5::Compute(File("full3.zip"))), upper);
}

TEST_F(DevServerUpdateTest, BrokenUpdateAnswersBreakOneThingEach) {
    struct Case {
        const char* kind;
        const char* missing;  // member absent from the answer, or nullptr
    };
    // A full answer has three members: host, current and resources. A size of 2 therefore shows
    // that only the named one is gone. Each new kind replaces the one before, so no reset is
    // needed between cases.
    for (const Case c : {Case{"no_current", "current"}, Case{"no_resources", "resources"},
                         Case{"no_host", "host"}}) {
        Switch(std::string("update_answer=") + c.kind);
        const base::Json answer = GetJson(Query(1));
        ASSERT_TRUE(answer.is_object()) << c.kind;
        EXPECT_FALSE(answer.contains(c.missing)) << c.kind;
        EXPECT_EQ(answer.size(), 2u) << c.kind;
    }
    struct Bad {
        const char* kind;
        const char* file;
        int size;
    };
    // At version 1 the normal answer lists only full3.zip. The bad entry is added behind it at
    // index 1, which is why two resources are expected.
    for (const Bad b : {Bad{"negative_size", "bad.zip", -1}, Bad{"escaping_name", "../x", 10},
                        Bad{"absolute_name", "/etc/x", 10}}) {
        Switch(std::string("update_answer=") + b.kind);
        const base::Json answer = GetJson(Query(1));
        ASSERT_EQ(answer["resources"].size(), 2u) << b.kind;
        EXPECT_EQ(answer["resources"][1]["file"], b.file);
        EXPECT_EQ(answer["resources"][1]["size"], b.size);
    }
    Switch("update_answer=garbage");
    // Get is used here because GetJson would return null for a lost answer as well, and the test
    // must show that an answer came but does not parse.
    const auto r = Get(Query(1));
    ASSERT_TRUE(r.response);
    EXPECT_FALSE(base::ParseJson(r.response->body));
}

TEST_F(DevServerUpdateTest, ClientVersionAnswersMinAndStoreLink) {
    base::Json answer = GetJson(ClientVersion());
    EXPECT_EQ(answer["MIN"], 150);
    EXPECT_EQ(answer["URL"], "https://store.example/brakmor");
    // The game gateway's address, rewritten as the client does, reaches the same endpoint.
    std::string viaGame = server.GameGateway();
    // 16 is the length of "gateway/json.php". If that text were not in the address, find would
    // return npos and replace would throw.
    viaGame.replace(viaGame.find("gateway/json.php"), 16, "www/get_client_version.php");
    EXPECT_EQ(GetJson(viaGame + "?client=1")["MIN"], 150);

    Switch("min_client=9999");
    EXPECT_EQ(GetJson(ClientVersion())["MIN"], 9999);
    Switch("client_version_answer=min_as_text");
    // The value set by min_client stays in force; this switch changes only its type, from the
    // number 9999 to the string "9999".
    EXPECT_EQ(GetJson(ClientVersion())["MIN"], "9999");
    Switch("client_version_answer=no_min");
    answer = GetJson(ClientVersion());
    EXPECT_FALSE(answer.contains("MIN"));
    EXPECT_TRUE(answer.contains("URL"));
}

TEST_F(DevServerUpdateTest, StatusSwitchesFailEachEndpointAlone) {
    struct Case {
        const char* sw;
        int status;
    };
    for (const Case c : {Case{"query_status", 503}, Case{"client_version_status", 500},
                         Case{"package_status", 404}}) {
        // Clears the status set by the case before. Without it the 503 on the query would still be
        // there when later cases use the query as the endpoint that must answer 200.
        Switch("reset=1");
        Switch(std::string(c.sw) + "=" + std::to_string(c.status));
        const std::string url = std::string(c.sw) == "query_status"     ? Query(1)
                                : std::string(c.sw) == "package_status" ? Package("full3.zip")
                                                                        : ClientVersion();
        const auto r = Get(url);
        ASSERT_TRUE(r.response) << c.sw;
        EXPECT_EQ(r.response->statusCode, c.status) << c.sw;
        // The others still answer.
        EXPECT_EQ(Get(std::string(c.sw) == "query_status" ? ClientVersion() : Query(1))
                      .response->statusCode,
                  200);
    }
}

// A request from offset 0 is answered with a plain 200 and the whole file; a larger offset inside
// the file gives 206.
TEST_F(DevServerUpdateTest, PackageFilesHonourByteRanges) {
    const std::string whole = File("full3.zip");
    const Ranged all = GetRange(Package("full3.zip"), 0);
    EXPECT_EQ(all.result.state, base::HttpRequestState::Finished);
    EXPECT_EQ(all.result.head.statusCode, 200);
    EXPECT_EQ(all.body, whole);

    // One byte in, the middle, and the last byte. The range's last position is inclusive, so 50000
    // bytes end at 49999 and the third request returns a single byte.
    for (std::uint64_t offset : {1ull, 30000ull, 49999ull}) {
        const Ranged part = GetRange(Package("full3.zip"), offset);
        EXPECT_EQ(part.result.state, base::HttpRequestState::Finished) << offset;
        EXPECT_EQ(part.result.head.statusCode, 206) << offset;
        EXPECT_EQ(part.result.head.rangeFirst, offset);
        EXPECT_EQ(part.result.head.rangeLast, 49999u);
        EXPECT_EQ(part.result.head.rangeTotal, 50000u);
        EXPECT_EQ(part.body, whole.substr(offset)) << offset;
    }
    // An offset equal to the size is already past the end, just as 70000 is.
    for (std::uint64_t offset : {50000ull, 70000ull}) {
        const Ranged past = GetRange(Package("full3.zip"), offset);
        EXPECT_EQ(past.result.head.statusCode, 416) << offset;
        EXPECT_TRUE(past.body.empty());
    }
}

TEST_F(DevServerUpdateTest, IgnoredRangeSendsTheWholeFileWith200) {
    Switch("ignore_range=1");
    // skipIgnored stays false, so the body starts at byte 0 although 30000 was asked for. The 200
    // and the absent rangeFirst are what tell a caller not to append it to a partial file.
    const Ranged r = GetRange(Package("full3.zip"), 30000);
    EXPECT_EQ(r.result.head.statusCode, 200);
    EXPECT_FALSE(r.result.head.rangeFirst.has_value());
    EXPECT_EQ(r.body, File("full3.zip"));
}

TEST_F(DevServerUpdateTest, CutConnectionDeliversOnlyTheFirstBytes) {
    Switch("cut_after=12345");
    const Ranged r = GetRange(Package("full3.zip"), 0);
    EXPECT_NE(r.result.state, base::HttpRequestState::Finished);
    EXPECT_EQ(r.body, File("full3.zip").substr(0, 12345));
    // The cut counts from the start of each answer, so a resumed request moves on by as much.
    const Ranged resumed = GetRange(Package("full3.zip"), 12345);
    // These are bytes 12345 to 24689. At this pace the 50000 bytes would take five requests, the
    // last one bringing 620.
    EXPECT_EQ(resumed.body, File("full3.zip").substr(12345, 12345));
}

TEST_F(DevServerUpdateTest, TheRequestLogGivesEachAnswersStatusOnceItHasGoneOut) {
    Switch("package_status=500");
    ASSERT_TRUE(Get(Package("full3.zip")).response);
    // Setting the status to 0 turns that fault off, and one request may carry several switches.
    // The log must then hold just the two package requests, which shows that control requests are
    // not entered.
    Switch("package_status=0&cut_after=100");
    GetRange(Package("full3.zip"), 0);
    base::Json log;
    // The entry is stamped just after the last byte went out, which the client may see first.
    EXPECT_TRUE(WaitFor([&] {
        log = GetJson(server.Control() + "/requests");
        return log.is_array() && log.size() == 2 && log[1].contains("status");
    })) << log.dump();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value("status", 0), 500);
    EXPECT_EQ(log[1].value("status", 0), 200) << "an answer that broke off is stamped too";
}

TEST_F(DevServerUpdateTest, ThrottledFileStillArrivesWhole) {
    Switch("throttle_bps=1000000");
    // The range leaves 677 of the 777 bytes, so the test stays short in spite of the throttle.
    const Ranged r = GetRange(Package("2to3.zip"), 100);
    EXPECT_EQ(r.result.state, base::HttpRequestState::Finished);
    EXPECT_EQ(r.body, File("2to3.zip").substr(100));
}

// update.json does exist in the content directory but is refused because it is not listed as a
// package. %2F is an encoded slash, which keeps each name a single path segment in the URL.
TEST_F(DevServerUpdateTest, OnlyListedDirectoryFilesAreServed) {
    for (const char* name : {"missing.zip", "update.json", "..%2Fupdate.json", "%2Fetc%2Fpasswd"}) {
        const auto r = Get(Package(name));
        ASSERT_TRUE(r.response) << name;
        EXPECT_EQ(r.response->statusCode, 404) << name;
    }
}

TEST_F(DevServerUpdateTest, ControlRefusesBadUpdateSwitches) {
    for (const char* q :
         {"md5=lower", "update_answer=nope", "client_version_answer=x", "query_status=42",
          "cut_after=-1", "min_client=-2", "ignore_range=maybe"}) {
        // Get is called directly because Switch asserts a 200. The values are unknown words,
        // negative numbers, and 42, which is no HTTP status.
        const auto r = Get(server.Control() + "?" + q);
        ASSERT_TRUE(r.response) << q;
        EXPECT_EQ(r.response->statusCode, 400) << q;
    }
}

// Starts the server without --content, so there is no update.json: the version falls back to 1,
// the package list is empty and the minimum client version is 0.
TEST(DevServerUpdateEmpty, WithoutContentAnnouncesVersionOneAndNothingToFetch) {
    DevServer server;
    const base::Json answer = GetJson(server.Service("update") + "?resversion=1");
    EXPECT_EQ(answer["current"]["resversion"], 1);
    EXPECT_TRUE(answer["resources"].empty());
    EXPECT_EQ(GetJson(server.Service("client-version") + "?client=1")["MIN"], 0);
}

}  // namespace
