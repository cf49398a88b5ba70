/*
 * Checks the ten built-in string tables and the functions that choose among them, both for
 * completeness and against known texts. CreateInstance installs a table, and the static
 * GetStrSharp and Current then read from it, so the chosen language is state shared by the whole
 * process. Each test that reads a text therefore selects its language first and relies on nothing
 * an earlier test left behind. Where two languages are compared, TableOf supplies copies, because
 * only one table is current at a time.
 */
#include "localization/str_constants.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "localization/str_constant_key.h"

namespace shell {
namespace {

const std::vector<std::int32_t>& AllLanguages() {
    static const std::vector<std::int32_t> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return all;
}

// Returns a copy, so the result stays usable after a later call installs another language. As a
// side effect, lan remains the current language when the call returns.
std::map<std::string, std::string, std::less<>> TableOf(std::int32_t lan) {
    StrConstants::CreateInstance(lan);
    return StrConstants::Current()->Texts();
}

// The {0}-style placeholders of a text, as a multiset so counts matter too.
std::multiset<std::string> Placeholders(const std::string& text) {
    // Matches digits in braces with an optional format part, such as {0} or {1:F2}, but not
    // {name}. A text with {0} twice yields two entries, so dropping one of them in a translation
    // is noticed, while a changed word order is not.
    static const std::regex placeholder(R"(\{[0-9]+(:[^}]*)?\})");
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
        found.insert(it->str());
    }
    return found;
}

TEST(StrConstantsTest, EveryLanguageHasExactlyTheTwelveKeysWithText) {
    for (std::int32_t lan : AllLanguages()) {
        const auto table = TableOf(lan);
        // Together with the lookups below, equal sizes rule out extra keys: a table that holds
        // every listed key and has the same count can hold nothing else.
        EXPECT_EQ(table.size(), StrConstantKey::All.size()) << "language " << lan;
        for (std::string_view key : StrConstantKey::All) {
            // The map's std::less<> comparator lets find take a string_view without building a
            // std::string.
            const auto it = table.find(key);
            ASSERT_NE(it, table.end()) << "language " << lan << " lacks " << key;
            EXPECT_FALSE(it->second.empty()) << "language " << lan << " key " << key;
            // Works because TableOf has just made lan the current language; both ways of reading
            // must agree.
            EXPECT_EQ(StrConstants::GetStrSharp(key), it->second);
        }
    }
}

TEST(StrConstantsTest, KeysAreTheirOwnNames) {
    const std::vector<std::string> expected = {"CheckVersion",
                                               "CheckVersionFail",
                                               "Btn_Ok",
                                               "Btn_Cancel",
                                               "BtnLabel_Title",
                                               "DownloadUseMobileData",
                                               "Download_Resource_Files",
                                               "Downloaded",
                                               "MD5DownloadErrorInfo",
                                               "Decompressing_Files",
                                               "UpdateFinish",
                                               "FORCE_UPDATE"};
    // Must stop the test on a mismatch, since the loop below indexes All up to expected.size().
    // The loop also fixes the order of the keys, not only their names.
    ASSERT_EQ(StrConstantKey::All.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(StrConstantKey::All[i], expected[i]);
    EXPECT_EQ(StrConstantKey::FORCE_UPDATE, "FORCE_UPDATE");
}

TEST(StrConstantsTest, PlaceholdersArePreservedAcrossTranslations) {
    const auto english = TableOf(1);
    for (std::int32_t lan : AllLanguages()) {
        const auto table = TableOf(lan);
        for (const auto& [key, text] : english) {
            // at() throws for a key the translation lacks, which fails the test instead of
            // comparing with an empty text.
            EXPECT_EQ(Placeholders(table.at(key)), Placeholders(text))
                << "language " << lan << " key " << key;
        }
    }
}

TEST(StrConstantsTest, EveryCheckVersionFailEndsWithAStatusNoteOf100) {
    // Accepts a last bracket pair whose content ends in 100, right at the end of the text. The
    // words before the number may be in any script, so both [status:100] and [状态：100] match; a
    // full stop after the bracket would not.
    static const std::regex statusNote(R"(\[[^\[\]]*100\]$)");
    for (std::int32_t lan : AllLanguages()) {
        StrConstants::CreateInstance(lan);
        const std::string text = StrConstants::GetStrSharp(StrConstantKey::CheckVersionFail);
        EXPECT_TRUE(std::regex_search(text, statusNote)) << "language " << lan << ": " << text;
    }
}

TEST(StrConstantsTest, TranslationsDifferFromEnglishWhereWordsAreTranslated) {
    const auto english = TableOf(1);
    // Starts at 2 because table 1 is the English one and would equal itself.
    for (std::int32_t lan = 2; lan <= 10; ++lan) {
        const auto table = TableOf(lan);
        // Every table translates at least the sentences; "OK" may stay as it is.
        for (std::string_view key : {StrConstantKey::CheckVersion, StrConstantKey::CheckVersionFail,
                                     StrConstantKey::DownloadUseMobileData,
                                     StrConstantKey::FORCE_UPDATE, StrConstantKey::Btn_Cancel}) {
            // at() needs a std::string, and a string_view does not convert to one implicitly.
            EXPECT_NE(table.at(std::string(key)), english.at(std::string(key)))
                << "language " << lan << " key " << key;
        }
    }
}

TEST(StrConstantsTest, KnownTextsOfEnglishAndSimplifiedChinese) {
    struct Case {
        std::int32_t lan;
        std::string_view key;
        std::string text;
    };
    // Exact texts for two languages; the tests above compare tables only by shape, so swapped or
    // altered wording would pass them.
    const Case cases[] = {
        {1, StrConstantKey::CheckVersion, "Checking update"},
        {1, StrConstantKey::CheckVersionFail,
         "Please check your network and try again later.[status:100]"},
        {1, StrConstantKey::DownloadUseMobileData,
         "Currently WIFI is not available, continue to download may incur fee from carrier."},
        {1, StrConstantKey::FORCE_UPDATE,
         "Your client is out of date, please upgrade to the latest version."},
        {5, StrConstantKey::CheckVersionFail, "请检查您的网络，稍后再试。[状态：100]"},
        {5, StrConstantKey::BtnLabel_Title, "系统提示"},
        {5, StrConstantKey::FORCE_UPDATE, "你的游戏版本太低，请升级至最新版本！"},
    };
    for (const auto& c : cases) {
        StrConstants::CreateInstance(c.lan);
        EXPECT_EQ(StrConstants::GetStrSharp(c.key), c.text)
            << "language " << c.lan << " key " << c.key;
    }
}

TEST(StrConstantsTest, IndicesOutsideTwoToTenGiveEnglish) {
    // 0 and 11 lie just outside the table range, and 1 is the regular index of English. A bad
    // index must still leave a usable table instead of failing.
    for (std::int32_t lan : {0, 1, 11, -1, 1000}) {
        StrConstants::CreateInstance(lan);
        EXPECT_EQ(StrConstants::GetStrSharp(StrConstantKey::Btn_Cancel), "Cancel")
            << "language " << lan;
    }
}

TEST(StrConstantsTest, EachCallBuildsAFreshTable) {
    StrConstants::CreateInstance(5);
    EXPECT_EQ(StrConstants::GetStrSharp("Btn_Ok"), "确定");
    StrConstants::CreateInstance(1);
    EXPECT_EQ(StrConstants::GetStrSharp("Btn_Ok"), "OK");
    StrConstants::CreateInstance(3);
    EXPECT_EQ(StrConstants::GetStrSharp("Btn_Cancel"), "Abbrechen");
}

TEST(StrConstantsTest, UnknownKeyGivesTheEmptyText) {
    StrConstants::CreateInstance(1);
    // A lookup that fails neither throws nor echoes the key, so a misspelt key shows up only as a
    // blank text.
    EXPECT_EQ(StrConstants::GetStrSharp("NoWifiFee"), "");
    EXPECT_EQ(StrConstants::GetStrSharp(""), "");
    EXPECT_EQ(StrConstants::GetStrSharp("btn_ok"), "");  // keys are case-sensitive
}

TEST(StrConstantsTest, AddStrItemReplacesAnExistingText) {
    StrConstants::CreateInstance(1);
    // Current gives read-only access, so the cast is needed to change the live table. The pointer
    // is not used after the next CreateInstance, which installs a new table.
    auto* table = const_cast<StrConstants*>(StrConstants::Current());
    table->AddStrItem("Btn_Ok", "Sure");
    table->AddStrItem("Extra", "More");
    EXPECT_EQ(StrConstants::GetStrSharp("Btn_Ok"), "Sure");
    EXPECT_EQ(StrConstants::GetStrSharp("Extra"), "More");
    // Rebuilding the same language drops both the replaced and the added text, which shows that
    // the edits belonged to one instance and not to the built-in data.
    StrConstants::CreateInstance(1);
    EXPECT_EQ(StrConstants::GetStrSharp("Btn_Ok"), "OK");
    EXPECT_EQ(StrConstants::GetStrSharp("Extra"), "");
}

TEST(StrConstantsTest, ShortNames) {
    struct Case {
        std::int32_t cur;
        const char* name;
    };
    // The last three rows lie outside 1 to 10 and get the English name, matching the fallback of
    // CreateInstance.
    const Case cases[] = {{1, "En"},  {2, "Zhtw"}, {3, "De"}, {4, "Fr"}, {5, "Zh"},
                          {6, "Ko"},  {7, "Ru"},   {8, "Es"}, {9, "Vi"}, {10, "Jpn"},
                          {11, "En"}, {0, "En"},   {-7, "En"}};
    for (const auto& c : cases) EXPECT_EQ(StrConstants::GetLanShortName(c.cur), c.name) << c.cur;
}

TEST(StrConstantsTest, DefaultLanguageFromTheSystemLanguage) {
    struct Case {
        std::int32_t system;
        std::int32_t lan;
        const char* what;
    };
    // Input and output use different numberings: 10 is English as a system language but Japanese
    // as a table, so 22 gives 10 and 10 gives 1. Both 6 and 40 lead to Simplified Chinese, and a
    // language without a table gets 1.
    const Case cases[] = {
        {6, 5, "Chinese"},
        {40, 5, "Chinese Simplified"},
        {41, 2, "Chinese Traditional"},
        {14, 4, "French"},
        {15, 3, "German"},
        {22, 10, "Japanese"},
        {39, 9, "Vietnamese"},
        {34, 8, "Spanish"},
        {30, 7, "Russian"},
        {23, 6, "Korean"},
        {10, 1, "English"},
        {28, 1, "Portuguese"},
        {0, 1, "Afrikaans"},
        {42, 1, "Unknown"},
        {-1, 1, "out of range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrConstants::GetLocalDefaultLan(c.system), c.lan) << c.what;
    }
}

}  // namespace
}  // namespace shell
