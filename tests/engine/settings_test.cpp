/*
 * Tests a typed key-value store that is kept in a JSON file. Most tests follow one path: load,
 * change values, save, then open a second store on the same file, so the results come from disk
 * and not from memory. Others simulate a crash during the save, put damaged content in the file's
 * place, or write from several threads. Together they pin down that a failed save leaves the old
 * file intact and that an unreadable file is moved aside before a new one is written.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "engine/log.h"
#include "support/test_support.h"

// The crash stages print by name in test names and failures.
namespace base {
// It has to live in the enum's own namespace, because the test framework finds it by
// argument-dependent lookup. The suite below builds its test names from this output, so the text
// must stay plain letters without spaces.
inline void PrintTo(AtomicWriteStage stage, std::ostream* os) {
    *os << (stage == AtomicWriteStage::TempWritten  ? "TempWritten"
            : stage == AtomicWriteStage::TempSynced ? "TempSynced"
                                                    : "Renamed");
}
}  // namespace base

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Counts warnings and errors from the log stream while alive.
class LogCounter {
  public:
    // Warnings are matched by exact type but errors by level, so each log type that maps to the
    // Error level is counted. The listener holds `this`, so the object must stay where it was
    // built. The console is silenced because the tests provoke these messages on purpose.
    LogCounter() {
        id_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                if (t == engine::LogType::Warning) warnings.push_back(m);
                if (engine::Log::LevelOf(t) == engine::LogLevel::Error) errors.push_back(m);
            });
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    }
    ~LogCounter() {
        // The listener goes first, before the vectors it appends to are destroyed. The console
        // level is then set to Info, not to whatever it was before.
        engine::Log::RemoveListener(id_);
        engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    }
    // No lock guards these lists; the threaded test below does without a LogCounter.
    std::vector<std::string> warnings, errors;

  private:
    engine::Log::ListenerId id_;
};

// Lists direct entries only, including the store file itself. Directory order is unspecified, so
// callers compare just the count or a single-entry list.
std::vector<fs::path> Siblings(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

TEST(SettingsTest, ValuesOfEveryTypeSurviveSaveAndLoad) {
    TempDir dir;
    // The "prefs" folder does not exist yet, so saving has to create it.
    const fs::path file = dir / "prefs" / Settings::kFileName;
    {
        Settings s(file);
        ASSERT_TRUE(s.Load());
        s.SetInt("min", std::numeric_limits<int>::min());
        s.SetInt("max", std::numeric_limits<int>::max());
        s.SetFloat("pi", 3.14159274f);
        // The smallest denormal is lost if the text form has too few digits or the reader flushes
        // it to zero.
        s.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        s.SetFloat("negzero", -0.0f);
        s.SetFloat("inf", std::numeric_limits<float>::infinity());
        s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        s.SetString("text", "quote \" backslash \\ newline \n 确定");
        s.SetString("", "empty key");
        s.SetString("emptyvalue", "");
        ASSERT_TRUE(s.Save());
    }
    Settings s(file);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Count(), 10u);
    EXPECT_EQ(s.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(s.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(s.GetFloat("pi"), 3.14159274f);
    EXPECT_EQ(s.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    // Negative zero compares equal to zero, so only the sign bit shows that it survived. NaN
    // likewise needs isnan, since it never equals itself.
    EXPECT_TRUE(std::signbit(s.GetFloat("negzero")));
    EXPECT_EQ(s.GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(s.GetFloat("nan")));
    EXPECT_EQ(s.GetString("text"), "quote \" backslash \\ newline \n 确定");
    EXPECT_EQ(s.GetString(""), "empty key");
    EXPECT_TRUE(s.HasKey("emptyvalue"));
    EXPECT_FALSE(s.Dirty());
}

TEST(SettingsTest, KeyHoldsOneTypeAndOtherTypesReadAsDefault) {
    Settings s;
    s.SetInt("k", 7);
    // The stored 7 is not converted to 7.0: a read of the wrong type acts as if the key were
    // missing.
    EXPECT_EQ(s.GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("k", "dflt"), "dflt");
    // Setting a key with another type replaces the old entry, so the integer is gone and the next
    // GetInt gives -1.
    s.SetString("k", "now a string");
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetString("k"), "now a string");
    EXPECT_EQ(s.GetInt("missing", 42), 42);
    EXPECT_EQ(s.GetFloat("missing"), 0.0f);
    EXPECT_EQ(s.GetString("missing"), "");
}

TEST(SettingsTest, DeleteKeyAndDeleteAllArePersisted) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    {
        Settings s(file);
        s.Load();
        s.SetInt("a", 1);
        s.SetInt("b", 2);
        s.SetInt("c", 3);
        s.Save();
        // The key is already on disk from the first save, so the second save must drop it from the
        // file. Deleting an unknown key does no harm.
        s.DeleteKey("b");
        s.DeleteKey("never-there");
        EXPECT_FALSE(s.HasKey("b"));
        s.Save();
    }
    {
        Settings s(file);
        s.Load();
        EXPECT_TRUE(s.HasKey("a"));
        EXPECT_FALSE(s.HasKey("b"));
        EXPECT_TRUE(s.HasKey("c"));
        s.DeleteAll();
        EXPECT_EQ(s.Count(), 0u);
        s.Save();
    }
    Settings s(file);
    s.Load();
    EXPECT_EQ(s.Count(), 0u);
}

TEST(SettingsTest, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilAChange) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    Settings s(file);
    EXPECT_TRUE(s.Load());
    EXPECT_EQ(s.Count(), 0u);
    // With no pending change, Save reports success without creating the file.
    EXPECT_TRUE(s.Save());
    EXPECT_FALSE(fs::exists(file));
    s.SetInt("x", 1);
    EXPECT_TRUE(s.Dirty());
    EXPECT_TRUE(s.Save());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(s.Dirty());
}

// A crash between writing the new store and renaming it over the old one must leave the old
// store intact, and the next start must read it without calling it corrupt.
class SettingsCrashTest : public ::testing::TestWithParam<base::AtomicWriteStage> {};

TEST_P(SettingsCrashTest, OldStoreSurvivesACrashBeforeTheRename) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    {
        Settings s(file);
        s.Load();
        s.SetInt("version", 1);
        s.SetString("name", "old");
        ASSERT_TRUE(s.Save());
    }
    const std::string before = ReadFile(file);
    {
        LogCounter log;
        Settings s(file);
        s.Load();
        s.SetInt("version", 2);
        s.SetString("name", "new");
        // Declared after the store, so the simulated crash ends before the store is destroyed. The
        // unchanged bytes checked below therefore also show that destroying a store does not write
        // its pending values.
        base::ScopedAtomicWriteCrash crash(GetParam());
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_TRUE(s.Dirty()) << "an unsaved change must stay pending";
    }
    EXPECT_EQ(ReadFile(file), before);
    // The dead writer's temporary file is still there, as after a real crash.
    EXPECT_EQ(Siblings(dir.Path()).size(), 2u);

    // A fresh counter, so the error from the failed save is not mixed with what the restart logs.
    LogCounter log;
    Settings s(file);
    EXPECT_TRUE(s.Load());
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(s.GetInt("version"), 1);
    EXPECT_EQ(s.GetString("name"), "old");
    EXPECT_EQ(Siblings(dir.Path()), std::vector<fs::path>{file}) << "leftover temporary removed";
}

// Renamed is left out because by then the new content is already in place, and the old values
// could not be expected back.
INSTANTIATE_TEST_SUITE_P(Stages, SettingsCrashTest,
                         ::testing::Values(base::AtomicWriteStage::TempWritten,
                                           base::AtomicWriteStage::TempSynced),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

struct CorruptCase {
    const char* name;
    std::string content;
};

class SettingsCorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(SettingsCorruptTest, CorruptStoreIsKeptAsideReportedOnceAndNeverOverwritten) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    WriteFile(file, GetParam().content);

    LogCounter log;
    Settings s(file);
    EXPECT_FALSE(s.Load());
    // This must be fatal, since the next lines read the first warning.
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find(file.string()), std::string::npos);
    // The case whose key contains a line break checks that text taken from the file cannot split
    // the message over two lines.
    EXPECT_EQ(log.warnings[0].find('\n'), std::string::npos) << log.warnings[0];
    EXPECT_EQ(s.Count(), 0u);
    ASSERT_FALSE(s.CorruptCopy().empty());
    EXPECT_NE(s.CorruptCopy().filename().string().find("settings.json.corrupt-"),
              std::string::npos);
    EXPECT_EQ(ReadFile(s.CorruptCopy()), GetParam().content) << "the copy holds the old bytes";
    // The bad file is moved, not copied, which leaves the path free for the save below.
    EXPECT_FALSE(fs::exists(file));

    s.SetInt("fresh", 1);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadFile(s.CorruptCopy()), GetParam().content) << "saving leaves the copy alone";
    EXPECT_EQ(log.warnings.size(), 1u);

    Settings again(file);
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("fresh"), 1);
}

// One fault rejects the whole store: the truncated case holds a complete entry, yet the count must
// be 0. The integer 4294967296 is 2 to the 32nd and would wrap to 0 if cut to 32 bits. The invalid
// UTF-8 case uses an ordinary literal because a raw string would keep the hex escapes as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCorruptTest,
    ::testing::Values(
        CorruptCase{"Garbage", "this is not json"},
        CorruptCase{"Truncated", R"({"format": 1, "values": {"a": {"int": 1})"},
        CorruptCase{"Empty", ""}, CorruptCase{"TopLevelArray", "[1, 2, 3]"},
        CorruptCase{"UnknownFormat", R"({"format": 2, "values": {}})"},
        CorruptCase{"ValuesNotObject", R"({"format": 1, "values": []})"},
        CorruptCase{"UnknownType", R"({"format": 1, "values": {"a": {"bool": true}}})"},
        CorruptCase{"KeyWithLineBreak", R"({"format": 1, "values": {"a\nb": {"bool": true}}})"},
        CorruptCase{"WrongValueType", R"({"format": 1, "values": {"a": {"int": "one"}}})"},
        CorruptCase{"IntOutOfRange", R"({"format": 1, "values": {"a": {"int": 4294967296}}})"},
        CorruptCase{"TwoTypes", R"({"format": 1, "values": {"a": {"int": 1, "float": 2.0}}})"},
        CorruptCase{
            "InvalidUtf8",
            std::string("{\"format\": 1, \"values\": {\"a\": {\"string\": \"\xff\xfe\"}}}")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsTest, UnreadableStoreIsKeptAsideToo) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    // A directory where the file should be cannot be read by anyone, root included.
    fs::create_directories(file / "inside");
    WriteFile(file / "inside" / "x", "payload");
    LogCounter log;
    Settings s(file);
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(log.warnings.size(), 1u);
    ASSERT_FALSE(s.CorruptCopy().empty());
    // Finding the payload under the new name shows that the directory was moved with its contents.
    EXPECT_EQ(ReadFile(s.CorruptCopy() / "inside" / "x"), "payload");
    s.SetString("k", "v");
    EXPECT_TRUE(s.Save());
}

TEST(SettingsTest, TwoCorruptLoadsInOneSecondKeepBothCopies) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    LogCounter log;
    WriteFile(file, "first bad");
    Settings a(file);
    a.Load();
    // The first load has moved its file away, so this creates a new one. The loads run back to
    // back, so a copy name made from the clock alone could repeat and overwrite the first copy.
    WriteFile(file, "second bad");
    Settings b(file);
    b.Load();
    ASSERT_NE(a.CorruptCopy(), b.CorruptCopy());
    EXPECT_EQ(ReadFile(a.CorruptCopy()), "first bad");
    EXPECT_EQ(ReadFile(b.CorruptCopy()), "second bad");
}

TEST(SettingsTest, ConcurrentWritersAndSaversLeaveAValidStore) {
    TempDir dir;
    const fs::path file = dir / Settings::kFileName;
    Settings s(file);
    s.Load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while the threads run; the store is
        // shared by reference and outlives them thanks to the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                s.SetInt("t" + std::to_string(t) + "_" + std::to_string(i % 20), i);
                // Each thread saves at 0, 50, 100 and 150, so up to 16 saves compete with the
                // writes.
                if (i % 50 == 0) s.Save();
            }
        });
    }
    for (auto& th : threads) th.join();
    // The last save inside a thread is at 150, so later values reach the disk for certain only
    // through this one.
    ASSERT_TRUE(s.Save());
    Settings reread(file);
    ASSERT_TRUE(reread.Load());
    // Four threads with 20 keys each give 80. Key t3_19 is written at 19, 39 and so on up to 199,
    // so the last write must win.
    EXPECT_EQ(reread.Count(), 80u);
    EXPECT_EQ(reread.GetInt("t3_19"), 199);
}

}  // namespace
