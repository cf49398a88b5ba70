// The checked extraction's caps that the callers' tests cannot reach easily: the free space of
// the target, an entry that holds more than it declares, and the settings the caps come from.

#include "base/zip_extractor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/zip_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using base::ZipCompression;
using base::ZipExtractOptions;
using base::ZipLimits;

base::Bytes OneStoredEntry(const std::string& name, const std::string& data) {
    auto w = base::ZipWriter::CreateInMemory();
    EXPECT_TRUE(w->AddBytes(name, data, ZipCompression::Store));
    auto bytes = w->CloseToBytes();
    EXPECT_TRUE(bytes.IsOk());
    return bytes.IsOk() ? std::move(bytes).Value() : base::Bytes{};
}

bool IsEmptyDir(const fs::path& p) {
    return !fs::exists(p) || fs::is_empty(p);
}

TEST(ZipExtractor, RefusesWhatTheFreeSpaceLessTheMarginCannotHold) {
    testsupport::TempDir tmp;
    const base::Bytes zip = OneStoredEntry("big.bin", std::string(5000, 'x'));
    ZipExtractOptions options;
    options.freeSpace = [](const fs::path&) { return ZipLimits::kFreeSpaceMargin + 4999; };
    const base::Status refused = base::ExtractZipBytes(zip, tmp / "out", options);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Error().find("bytes free on"), std::string::npos) << refused.Error();
    EXPECT_TRUE(IsEmptyDir(tmp / "out"));
    options.freeSpace = [](const fs::path&) { return ZipLimits::kFreeSpaceMargin + 5000; };
    EXPECT_TRUE(base::ExtractZipBytes(zip, tmp / "out", options));
    EXPECT_EQ(testsupport::ReadFile(tmp / "out/big.bin"), std::string(5000, 'x'));
}

TEST(ZipExtractor, AnEntryHoldingMoreThanItDeclaresFailsThere) {
    testsupport::TempDir tmp;
    base::Bytes zip = OneStoredEntry("lies.bin", std::string(4000, 'y'));
    // Declare 100 bytes in the local and the central header; the stored data stays 4000.
    auto declare = [&](const char* signature, std::size_t sizeOffset) {
        for (std::size_t at = 0; at + 4 <= zip.size(); ++at) {
            if (std::memcmp(zip.data() + at, signature, 4) != 0) continue;
            const std::uint32_t lie = 100;
            std::memcpy(zip.data() + at + sizeOffset, &lie, 4);  // little-endian, as zip is
        }
    };
    declare("PK\x03\x04", 22);
    declare("PK\x01\x02", 24);
    const base::Status failed = base::ExtractZipBytes(zip, tmp / "out", {});
    ASSERT_FALSE(failed);
    // The entry reader notices it first: more data than the 100 bytes declared is damage.
    EXPECT_NE(failed.Error().find("'lies.bin': damaged (4000 bytes where 100 are declared)"),
              std::string::npos)
        << failed.Error();
}

TEST(ZipLimits, ComeFromTheDeploymentSettingsAndRefuseAnythingButPositiveWholeNumbers) {
    const auto json = [](const char* text) { return base::ParseJson(text).value; };
    const ZipLimits set =
        ZipLimits::FromConfig(json(R"({"maxUnzipBytes": 1000, "maxUnzipEntries": 7})"));
    EXPECT_EQ(set.maxBytes, 1000u);
    EXPECT_EQ(set.maxEntries, 7u);
    EXPECT_EQ(set.maxRatio, ZipLimits::kDefaultMaxRatio);
    EXPECT_EQ(ZipLimits::ValidateConfig(json(R"({"maxUnzipRatio": 50})")), "");
    for (const char* bad : {R"({"maxUnzipBytes": 0})", R"({"maxUnzipEntries": -3})",
                            R"({"maxUnzipRatio": "10"})", R"({"maxUnzipBytes": 1.5})"}) {
        EXPECT_NE(ZipLimits::ValidateConfig(json(bad)).find("must be a whole number above 0"),
                  std::string::npos)
            << bad;
    }
}

}  // namespace
