// The store of undelivered reports survives a kill at any point of a save: the next start
// reads either the old list or the new one, never a damaged file.

#include "diagnostics/crash_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/log.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using shell::CrashStore;

// Builds n records whose error text names the save generation and the record's index, so a test
// that loads a list can tell which Save wrote it and whether records are missing or mixed. The
// 2000 filler characters make each save write kilobytes, which gives a kill more room to land in
// mid-write.
std::vector<CrashStore::Report> Reports(int generation, std::size_t n) {
    std::vector<CrashStore::Report> out;
    for (std::size_t i = 0; i < n; ++i) {
        CrashStore::Report r;
        r.body = base::Json::object();
        r.body["game"] = "g";
        r.body["version"] = "v";
        r.body["error"] = "Error: generation " + std::to_string(generation) + " record " +
                          std::to_string(i) + "\n" + std::string(2000, 'x');
        r.body["server"] = "1";
        r.body["userid"] = "2";
        out.push_back(std::move(r));
    }
    return out;
}

TEST(CrashStoreTest, KeepsTheNewestReportsInOrderAndAnEmptyListRemovesTheFile) {
    testsupport::TempDir dir("brakmor-store");
    CrashStore store(dir / "crash");
    std::size_t dropped = 0;
    // Three records over the limit: 0, 1 and 2 are dropped, so many[3] becomes kept[0], and the
    // tagged many[5] must turn up as kept[2].
    auto many = Reports(1, CrashStore::kMaxReports + 3);
    many[5].crashFile = "native-crash-1-1.txt";
    ASSERT_TRUE(store.Save(many, &dropped));
    EXPECT_EQ(dropped, 3u);
    const auto kept = store.Load();
    ASSERT_EQ(kept.size(), CrashStore::kMaxReports);
    EXPECT_EQ(kept.front().body, many[3].body);
    EXPECT_EQ(kept.back().body, many.back().body);
    EXPECT_EQ(kept[2].crashFile, "native-crash-1-1.txt");
    ASSERT_TRUE(store.Save({}));
    EXPECT_FALSE(fs::exists(store.File()));
    EXPECT_TRUE(store.Load().empty());
}

TEST(CrashStoreTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    testsupport::TempDir dir("brakmor-store");
    CrashStore store(dir.Path());
    // Three kinds of damage: JSON cut off in the middle, valid JSON of the wrong top-level type,
    // and a well-formed list whose record holds a number where text belongs.
    for (const char* text : {"{\"reports\": [", "[]", R"({"reports": [{"body": {"game": 1}}]})"}) {
        testsupport::WriteFile(store.File(), text);
        EXPECT_TRUE(store.Load().empty()) << text;
        // The += joins the suffix to the file name itself, where /= would add a path component.
        // From the second text on, a set-aside file from the previous pass is already there, and
        // Load has to cope with it.
        EXPECT_TRUE(fs::exists(fs::path(store.File()) += CrashStore::kDamagedSuffix)) << text;
        EXPECT_FALSE(fs::exists(store.File())) << text;
    }
}

TEST(CrashStoreTest, AProcessKilledWhileSavingNeverLeavesADamagedStore) {
    testsupport::TempDir dir("brakmor-store");
    const fs::path folder = dir / "crash";
    // Set before the fork, so each child inherits the silence.
    engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    // A fixed seed gives the same sequence of delays on every run; how far a child gets in that
    // time still varies.
    std::mt19937 random(7);
    int previousGeneration = -1;
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CrashStore store(folder);
            // Each round starts at its own thousand, round 2 at generation 2000, so later rounds
            // write higher numbers. The loop has no exit: the child ends by SIGKILL and never runs
            // on into the parent's checks.
            for (int generation = round * 1000;; ++generation)
                store.Save(Reports(generation, 1 + generation % CrashStore::kMaxReports));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const auto kept = CrashStore(folder).Load();
        // Checked after Load, because Load is what sets a damaged file aside.
        ASSERT_FALSE(fs::exists(fs::path(CrashStore(folder).File()) += CrashStore::kDamagedSuffix))
            << "round " << round;
        if (kept.empty()) continue;  // killed before the first save of the first round
        // One whole generation: every record of the same save, numbered from 0.
        const std::string first = kept[0].body["error"].get<std::string>();
        // "generation " is 11 characters long; stoi then stops at the space before "record".
        const int generation = std::stoi(first.substr(first.find("generation ") + 11));
        // The size follows from the generation, so a list that lost or gained records does not
        // match.
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(1 + generation % CrashStore::kMaxReports));
        for (std::size_t i = 0; i < kept.size(); ++i)
            ASSERT_NE(kept[i].body["error"].get<std::string>().find(
                          "generation " + std::to_string(generation) + " record " +
                          std::to_string(i) + "\n"),
                      std::string::npos);
        // Equal is allowed: a child killed before its first save completes leaves the previous
        // round's list in place.
        EXPECT_GE(generation, previousGeneration);
        previousGeneration = generation;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}

}  // namespace
