// brakmor-devserver as a user starts it: a port that is taken fails the second server at once
// with one line and status 2 (the first one keeps serving), and its exit statuses follow
// brakmor's for a wrong command line or content directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net_test_util.h"
#include "support/test_support.h"

namespace {

using nettest::DevServer;

const std::string kDevServer = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor-devserver";

// Counts newline characters, so a last line without one is not counted.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The port of "http://127.0.0.1:PORT/...".
std::string PortOf(const std::string& url) {
    const std::size_t colon = url.rfind(':', url.find('/', url.find("//") + 2));
    return url.substr(colon + 1, url.find('/', colon) - colon - 1);
}

TEST(DevServerCommandLineTest, ASecondServerOnATakenPortFailsAtOnceAndTheFirstKeepsServing) {
    DevServer first;
    // Both ports are read from the running server, so each is certain to be in use when the second
    // server asks for it.
    const std::string http = PortOf(first.Gateway());
    const std::string tcp = std::to_string(first.GamePort());
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--http-port", http}, {"--tcp-port", tcp}}) {
        // Without the fix the second server would say ready and run until the time limit.
        const auto r =
            testsupport::RunProcess({kDevServer, args[0], args[1]}, {}, std::chrono::seconds(10));
        EXPECT_TRUE(r.Exited(2)) << args[0] << ": exit " << r.exitCode << " " << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("cannot listen on 127.0.0.1:" + args[1]), std::string::npos) << r.err;
        // The second server must not announce itself before it holds both of its ports, or a
        // script waiting for that word would go on with a server that is about to exit.
        EXPECT_EQ(r.out.find("ready"), std::string::npos) << r.out;
    }
    // The control endpoint answers with its switches as a JSON object, so an opening brace shows
    // that the first server still handles requests after both attempts.
    EXPECT_EQ(nettest::HttpGet(first.Control() + "?delay_ms=0").front(), '{');
}

TEST(DevServerCommandLineTest, AWrongCommandLineOrContentDirectoryExitsWithStatusTwo) {
    // The rows cover a missing directory, a port that is not a number, one above the limit of
    // 65535, an unknown option, bad fault names and values, and bad key files. The last row passes
    // the server's own binary, a file that exists but is not a key.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--content", "/nonexistent"},
                                               {"--http-port", "abc"},
                                               {"--tcp-port", "70000"},
                                               {"--no-such-option"},
                                               {"--fault", "nonsense=1"},
                                               {"--fault", "signature=forged"},
                                               {"--sign-key", "/nonexistent/update-key.pem"},
                                               {"--sign-key", kDevServer}}) {
        std::vector<std::string> argv = {kDevServer};
        argv.insert(argv.end(), args.begin(), args.end());
        // The time limit matters because a server that accepted the arguments would keep running
        // and never return by itself.
        const auto r = testsupport::RunProcess(argv, {}, std::chrono::seconds(10));
        EXPECT_TRUE(r.Exited(2)) << args[0] << ": exit " << r.exitCode << " " << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(r.err.rfind("brakmor-devserver: ", 0), 0u) << r.err;
    }
}

TEST(DevServerCommandLineTest, HelpNamesEveryFaultSwitch) {
    const auto r = testsupport::RunProcess({kDevServer, "--help"}, {}, std::chrono::seconds(10));
    ASSERT_TRUE(r.Exited(0)) << r.err;
    // The names are listed by hand, so a new switch is checked here only once it is added.
    for (const char* name :
         {"delay_ms",     "hold_ms",       "http_status",           "answer",
          "huge_bytes",   "split_frames",  "close_mid_frame",       "bad_length",
          "throttle_bps", "cut_after",     "ignore_range",          "list_when_current",
          "md5",          "query_status",  "client_version_status", "package_status",
          "min_client",   "update_answer", "client_version_answer", "signature",
          "swap_package"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

}  // namespace
