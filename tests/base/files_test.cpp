#include "base/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

// The crash stages print by name in test names and failures.
namespace base {
inline void PrintTo(AtomicWriteStage stage, std::ostream* os) {
    *os << (stage == AtomicWriteStage::TempWritten  ? "TempWritten"
            : stage == AtomicWriteStage::TempSynced ? "TempSynced"
                                                    : "Renamed");
}
}  // namespace base

namespace {

namespace fs = std::filesystem;
using base::AtomicWriteStage;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Files, ReadAllReturnsExactBytesIncludingNul) {
    TempDir dir;
    const std::string content("a\0b\xff\nlast", 9);
    WriteFile(dir / "f.bin", content);
    auto text = base::ReadAllText(dir / "f.bin");
    ASSERT_TRUE(text) << text.Error();
    EXPECT_EQ(*text, content);
    auto bytes = base::ReadAllBytes(dir / "f.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(base::ToText(*bytes), content);

    WriteFile(dir / "empty", "");
    auto empty = base::ReadAllText(dir / "empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Files, ReadAllLargerThanOneBuffer) {
    TempDir dir;
    std::string big(300'001, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    WriteFile(dir / "big", big);
    auto r = base::ReadAllText(dir / "big");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, big);
}

TEST(Files, ReadAllFailuresAreValues) {
    TempDir dir;
    auto missing = base::ReadAllText(dir / "nope");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error().find("nope"), std::string::npos);
    auto isDir = base::ReadAllBytes(dir.Path());
    EXPECT_FALSE(isDir);
    EXPECT_NE(isDir.Error().find("directory"), std::string::npos) << isDir.Error();
}

TEST(Files, EnsureDirCreatesParentsAndRejectsFiles) {
    TempDir dir;
    EXPECT_TRUE(base::EnsureDir(dir / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(base::EnsureDir(dir / "a/b/c"));  // existing is fine
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(base::EnsureDir(dir / "file"));
    EXPECT_FALSE(base::EnsureDir(dir / "file/sub"));
}

TEST(Files, WriteAllCreatesAndTruncates) {
    TempDir dir;
    ASSERT_TRUE(base::WriteAll(dir / "w", std::string_view("long content")));
    ASSERT_TRUE(base::WriteAll(dir / "w", std::string_view("short")));
    EXPECT_EQ(ReadFile(dir / "w"), "short");
    EXPECT_FALSE(base::WriteAll(dir / "missing-dir/w", std::string_view("x")));
}

TEST(Files, WriteAtomicReplacesAndLeavesNoTempFile) {
    TempDir dir;
    WriteFile(dir / "store.json", "old");
    ASSERT_TRUE(base::WriteAtomic(dir / "store.json", std::string_view("new content")));
    EXPECT_EQ(ReadFile(dir / "store.json"), "new content");
    ASSERT_TRUE(base::WriteAtomic(dir / "fresh", std::string_view("")));
    EXPECT_EQ(ReadFile(dir / "fresh"), "");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fresh", "store.json"}));
}

TEST(Files, WriteAtomicFailureKeepsOldFileAndCleansUp) {
    TempDir dir;
    // A directory in the target's place makes the rename fail after the temp file is written.
    fs::create_directories(dir / "target/inner");
    auto s = base::WriteAtomic(dir / "target", std::string_view("data"));
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.Error().empty());
    EXPECT_TRUE(fs::is_directory(dir / "target/inner"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"target"}));
    EXPECT_FALSE(base::WriteAtomic(dir / "no/such/dir/f", std::string_view("x")));
}

class AtomicCrash : public ::testing::TestWithParam<AtomicWriteStage> {};

TEST_P(AtomicCrash, CrashBeforeRenameKeepsOldContent) {
    TempDir dir;
    WriteFile(dir / "store.json", "{\"old\":1}");
    base::AtomicWriteOptions o;
    o.simulateCrashAfter = GetParam();
    auto s = base::WriteAtomic(dir / "store.json", std::string_view("{\"new\":2}"), o);
    EXPECT_FALSE(s);
    EXPECT_NE(s.Error().find("simulated crash"), std::string::npos);
    // As after a real crash: the old store is whole and the temp file is left over.
    EXPECT_EQ(ReadFile(dir / "store.json"), "{\"old\":1}");
    auto names = Names(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind("store.json.tmp-", 0), 0u) << names[1];
    EXPECT_EQ(ReadFile(dir / names[1]), "{\"new\":2}");
    // The next save succeeds despite the leftover.
    ASSERT_TRUE(base::WriteAtomic(dir / "store.json", std::string_view("{\"new\":3}")));
    EXPECT_EQ(ReadFile(dir / "store.json"), "{\"new\":3}");
}

INSTANTIATE_TEST_SUITE_P(Stages, AtomicCrash,
                         ::testing::Values(AtomicWriteStage::TempWritten,
                                           AtomicWriteStage::TempSynced),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(Files, CrashAfterRenameHasNewContent) {
    TempDir dir;
    WriteFile(dir / "f", "old");
    base::AtomicWriteOptions o;
    o.simulateCrashAfter = AtomicWriteStage::Renamed;
    EXPECT_FALSE(base::WriteAtomic(dir / "f", std::string_view("new"), o));
    EXPECT_EQ(ReadFile(dir / "f"), "new");
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
}

TEST(Files, ScopedCrashHookAppliesOnThisThreadOnly) {
    TempDir dir;
    WriteFile(dir / "f", "old");
    {
        base::ScopedAtomicWriteCrash crash(AtomicWriteStage::TempSynced);
        EXPECT_FALSE(base::WriteAtomic(dir / "f", std::string_view("new")));
        EXPECT_EQ(ReadFile(dir / "f"), "old");
        bool otherOk = false;
        std::thread t(
            [&] { otherOk = base::WriteAtomic(dir / "g", std::string_view("g")).IsOk(); });
        t.join();
        EXPECT_TRUE(otherOk);
    }
    EXPECT_TRUE(base::WriteAtomic(dir / "f", std::string_view("new")));
    EXPECT_EQ(ReadFile(dir / "f"), "new");
}

}  // namespace
