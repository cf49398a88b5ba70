/*
 * Exercises how a bundle manifest is parsed, queried, written back to JSON and loaded out of a
 * bundle. Most tests feed JSON text through Parse and compare the answered name lists, whose order
 * is part of what is checked. Cycles do not make a manifest fail: the dependency that closes one
 * is dropped and a report is handed back or logged. Malformed text and chains that are too long
 * are refused with an error that names the source. The long-chain test builds its manifest entry
 * by entry instead, because parsing would refuse a chain of that length.
 */
#include "engine/asset_bundle_manifest.h"

#include <gtest/gtest.h>

#include "bundle_test_util.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

using namespace engine;
using Names = std::vector<std::string>;

// Half the letters are upper case on purpose: the first test expects the hash to print in lower
// case throughout.
const char* kHash = "0123456789abcdef0123456789ABCDEF";

// Unwraps the parse result for tests that expect success. A failure is recorded here and answered
// as null, so a caller has to check the pointer before using it. The fixed source name is the one
// the cycle report is later searched for.
std::unique_ptr<AssetBundleManifest> Parse(const std::string& text, std::string* cycles = nullptr) {
    auto m = AssetBundleManifest::Parse(text, "data!assets/AssetBundleManifest.json", cycles);
    EXPECT_TRUE(m) << m.Error();
    return m ? std::move(*m) : nullptr;
}

// The graph is a diamond: a needs c and b, and both of those need d. That shows whether a shared
// dependency is listed once and whether the listed order survives.
TEST(AssetBundleManifestTest, AnswersDependenciesInOrderAndHashes) {
    auto m = Parse(std::string(R"({"format":1,"bundles":[
        {"name":"a.bundle","hash":")") +
                   kHash + R"(","dependencies":["c.bundle","b.bundle"]},
        {"name":"b.bundle","dependencies":["d.bundle"]},
        {"name":"c.bundle","dependencies":["d.bundle"]},
        {"name":"d.bundle"}]})");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAllAssetBundles(), (Names{"a.bundle", "b.bundle", "c.bundle", "d.bundle"}));
    // The order is the one written in the manifest, c before b, not alphabetical. The flattened
    // list below depends on it too: c is walked first and brings in d, then b adds only itself.
    EXPECT_EQ(m->GetDirectDependencies("a.bundle"), (Names{"c.bundle", "b.bundle"}));
    // Each once, a dependency's own dependencies first.
    EXPECT_EQ(m->GetAllDependencies("a.bundle"), (Names{"d.bundle", "c.bundle", "b.bundle"}));
    // A bundle without dependencies and a name the manifest doesn't hold both answer an empty
    // list, so the list alone can't tell them apart.
    EXPECT_TRUE(m->GetDirectDependencies("d.bundle").empty());
    EXPECT_TRUE(m->GetDirectDependencies("unknown.bundle").empty());
    EXPECT_EQ(m->GetAssetBundleHash("a.bundle").ToString(), "0123456789abcdef0123456789abcdef");
    // A bundle listed without a hash and an unknown bundle both give an invalid hash, not an
    // error.
    EXPECT_FALSE(m->GetAssetBundleHash("b.bundle").isValid);
    EXPECT_FALSE(m->GetAssetBundleHash("zzz").isValid);

    // The JSON form reads back the same.
    auto again = Parse(base::DumpJson(m->ToJson()));
    EXPECT_EQ(again->GetAllDependencies("a.bundle"), m->GetAllDependencies("a.bundle"));
    EXPECT_EQ(again->GetAssetBundleHash("a.bundle"), m->GetAssetBundleHash("a.bundle"));
}

// The walk goes a, b, c and meets a again, so the edge from c to a closes the cycle. Only that
// edge goes; c keeps d, which was listed after it.
TEST(AssetBundleManifestTest, ACycleIsReportedAndItsClosingDependencyDropped) {
    std::string cycles;
    auto m = Parse(R"({"bundles":[
        {"name":"a.bundle","dependencies":["b.bundle"]},
        {"name":"b.bundle","dependencies":["c.bundle"]},
        {"name":"c.bundle","dependencies":["a.bundle","d.bundle"]},
        {"name":"d.bundle"}]})",
                   &cycles);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(cycles.find("data!assets/AssetBundleManifest.json"), std::string::npos) << cycles;
    EXPECT_NE(cycles.find("a.bundle -> b.bundle -> c.bundle -> a.bundle"), std::string::npos)
        << cycles;
    EXPECT_EQ(m->GetDirectDependencies("c.bundle"), (Names{"d.bundle"}));
    // Walking from any member now ends, each bundle once.
    EXPECT_EQ(m->GetAllDependencies("a.bundle"), (Names{"d.bundle", "c.bundle", "b.bundle"}));
    // From b the walk reaches c and then d, and stops there because c no longer leads back to a.
    // Dependencies come first, hence d before c.
    EXPECT_EQ(m->GetAllDependencies("b.bundle"), (Names{"d.bundle", "c.bundle"}));
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// A manifest is outside input: a chain of 100000 bundles once overflowed the stack in both the
// cycle check and the dependency walk, and a manifest full of cycles would have made one
// report line of all of them.
TEST(AssetBundleManifestTest, LongChainsAndManyCyclesStayBounded) {
    constexpr int kChain = 100000;
    auto name = [](int i) { return "b" + std::to_string(i) + ".bundle"; };
    // Filled through Add, because Parse refuses chains of more than 256 bundles.
    AssetBundleManifest m;
    // Bundle i depends on i + 1, so b9 gets b10 and also b0. The last one, b99999, has no
    // successor and gets only b0. That makes 10000 cycles, all running through b0.
    for (int i = 0; i < kChain; ++i) {
        AssetBundleManifest::Entry e;
        e.name = name(i);
        if (i + 1 < kChain) e.dependencies.push_back(name(i + 1));
        // Every tenth bundle also closes a cycle back to the first.
        if (i % 10 == 9) e.dependencies.push_back(name(0));
        m.Add(std::move(e));
    }
    const std::string report = m.BreakCycles("data");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(report.rfind("data: dependency cycle b0.bundle -> b1.bundle -> ", 0), 0u);
    // The limit holds although the longest cycle alone runs through 100000 names, so long cycles
    // must be shortened as well as counted.
    EXPECT_LT(report.size(), 4096u);
    EXPECT_NE(report.find("; and "), std::string::npos) << "the rest is counted, not listed";
    // b9 listed b10 and b0; only the edge back to b0 was taken out.
    EXPECT_EQ(m.GetDirectDependencies(name(9)), (Names{name(10)}));
    const Names all = m.GetAllDependencies(name(0));
    // The bundle asked about is not among its own dependencies, hence 99999 names and not 100000.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kChain - 1));
    EXPECT_EQ(all.front(), name(kChain - 1)) << "a dependency's own dependencies first";
    EXPECT_EQ(all.back(), name(1));
}

// The resource loaders follow a chain one call deeper per bundle, so a manifest file may not
// chain more than 256 bundles.
TEST(AssetBundleManifestTest, AChainLongerThan256BundlesIsRefused) {
    // The argument counts bundles, not links: chain(256) has 255 dependencies, and its last bundle
    // has an empty list.
    auto chain = [](int n) {
        base::Json bundles = base::Json::array();
        for (int i = 0; i < n; ++i) {
            base::Json deps = base::Json::array();
            if (i + 1 < n) deps.push_back("b" + std::to_string(i + 1) + ".bundle");
            bundles.push_back(
                {{"name", "b" + std::to_string(i) + ".bundle"}, {"dependencies", deps}});
        }
        return base::DumpJson(base::Json{{"format", 1}, {"bundles", bundles}});
    };
    // 256 and 257 sit on either side of the limit, so an off-by-one in the check would show here.
    EXPECT_TRUE(AssetBundleManifest::Parse(chain(256), "data"));
    auto refused = AssetBundleManifest::Parse(chain(257), "data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error(),
              "data: bundles: a dependency chain of 257 bundles is longer than the 256 allowed");
}

// One malformed manifest: the test's name suffix, the text to parse, and a piece of the error that
// must appear. GoogleTest accepts only letters, digits and underscores in the suffix, and it must
// be unique within the suite.
struct BadManifest {
    const char* name;
    const char* text;
    const char* fault;
};

class BadManifestTest : public ::testing::TestWithParam<BadManifest> {};

// Both checks look for a part of the message, so wording around the file name and the fault can
// change without breaking the rows.
TEST_P(BadManifestTest, IsOneFaultNamingTheFile) {
    auto m = AssetBundleManifest::Parse(GetParam().text, "data!m.json");
    ASSERT_FALSE(m);
    EXPECT_NE(m.Error().find("data!m.json"), std::string::npos) << m.Error();
    EXPECT_NE(m.Error().find(GetParam().fault), std::string::npos) << m.Error();
}

// Each row breaks one rule. NotJson expects just the file name, which keeps the row independent of
// how the JSON parser words its complaint.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadManifestTest,
    ::testing::Values(
        BadManifest{"NotJson", "{", "data!m.json"},
        BadManifest{"NoBundles", "{}", "bundles: expected an array"},
        BadManifest{"UnknownKey", R"({"bundles":[],"extra":1})", "unknown key \"extra\""},
        BadManifest{"NoName", R"({"bundles":[{"dependencies":[]}]})", "name"},
        BadManifest{"Twice", R"({"bundles":[{"name":"a"},{"name":"a"}]})", "listed twice"},
        BadManifest{"SelfDependency", R"({"bundles":[{"name":"a","dependencies":["a"]}]})",
                    "depends on itself"},
        BadManifest{"BadHash", R"({"bundles":[{"name":"a","hash":"xyz"}]})", "32 hexadecimal"},
        BadManifest{"BadDependency", R"({"bundles":[{"name":"a","dependencies":[3]}]})",
                    "dependencies: expected an array of strings"}),
    [](const auto& info) { return std::string(info.param.name); });

class ManifestBundleTest : public bundletest::BundleFixture {};

TEST_F(ManifestBundleTest, TheManifestBundleCarriesItAndACycleIsLoggedOnLoad) {
    BundleWriter w;
    w.Add(
        "AssetBundleManifest", "manifest",
        std::string_view(
            R"({"format":1,"bundles":[{"name":"a.bundle","dependencies":["b.bundle"]},{"name":"b.bundle","dependencies":["a.bundle"]}]})"));
    const auto path = WriteBundle("data", w);
    AssetBundle* data = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(data, nullptr);
    // Capturing starts after the bundle is open, so the single error counted below comes from
    // loading the manifest asset.
    enginetest::LogCapture log;
    auto* m = data->LoadAsset<AssetBundleManifest>(kManifestAssetName);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name(), "AssetBundleManifest");
    // The cycle is logged as an error, yet the load succeeds and the manifest is usable.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(
        log.Errors()[0].find(path.string() + "!assets/AssetBundleManifest.json: dependency cycle"),
        std::string::npos)
        << log.Errors()[0];
    // The walk starts at a and keeps a to b; b to a closes the cycle and is dropped, which leaves
    // b without dependencies.
    EXPECT_EQ(m->GetAllDependencies("a.bundle"), (Names{"b.bundle"}));
    EXPECT_TRUE(m->GetDirectDependencies("b.bundle").empty());
}

}  // namespace
