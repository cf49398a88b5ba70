// The whole program killed (kill -9) at varied points while it unpacks a large update package
// that carries its own version file first in archive order: after every kill the data
// directory holds either the old version or the new one complete, and the next clean start
// applies what is left and runs the new scripts.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/zip_writer.h"
#include "e2e/update_world.h"

namespace {

using namespace updtest;

constexpr int kBundles = 1500;

// Entry name (relative to the data directory) -> content, in archive order by name, with the
// version file ahead of everything else as an archive may well have it.
std::vector<std::pair<std::string, std::string>> PackageEntries() {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("res/version.txt", "2");
    entries.emplace_back("lua64/main.lua",
                         "function Main() print('UPDTEST main v2') Application.Quit() end\n");
    for (int i = 0; i < kBundles; ++i)
        entries.emplace_back("ui/b" + std::to_string(i) + ".bundle",
                             NoiseBytes(2048, static_cast<unsigned>(i + 1)));
    return entries;
}

std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto zip = base::ZipWriter::CreateInMemory();
    for (const auto& [name, data] : entries)
        if (!zip->AddBytes(name, data, base::ZipCompression::Store))
            throw std::runtime_error("cannot add " + name);
    auto bytes = zip->CloseToBytes();
    if (!bytes) throw std::runtime_error(bytes.Error());
    return std::string(bytes->begin(), bytes->end());
}

// The largest unpack fraction the scripts were told of so far.
double UnpackedSoFar(const std::string& out) {
    double most = -1;
    for (const UpdMsg& m : ParseMessages(out))
        if (m.e == Unzip && !m.param.empty()) most = std::max(most, std::stod(m.param[0]));
    return most;
}

std::string ReadIfThere(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) ? testsupport::ReadFile(p) : std::string();
}

// Either the old version (no version file of the package's) or every file of the new one.
::testing::AssertionResult OldOrCompleteNew(
    const UpdateWorld& world, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string version = ReadIfThere(world.Data() / "res/version.txt");
    if (version.empty() || version == "1") return ::testing::AssertionSuccess();
    if (version != "2")
        return ::testing::AssertionFailure() << "the version file says \"" << version << "\"";
    int missing = 0, wrong = 0;
    for (const auto& [name, data] : entries) {
        const fs::path p = world.Data() / name;
        std::error_code ec;
        if (!fs::exists(p, ec))
            ++missing;
        else if (name != "res/version.txt" && testsupport::ReadFile(p) != data)
            ++wrong;
    }
    if (missing == 0 && wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "version 2 with " << missing << " files missing and "
                                         << wrong << " wrong of " << entries.size();
}

TEST(UpdateUnpackCrashTest, AKillDuringTheUnpackLeavesTheOldVersionOrTheNewOneComplete) {
    UpdateWorld world;
    const fs::path installed = world.Build({}, "v1");
    const auto entries = PackageEntries();
    const UpdateWorld::Archive patch = world.RawArchive("1to2.zip", MakeArchive(entries));
    world.Offer(2, {patch});
    const fs::path profile = world.DialogProfile("cancel");

    // Kills at points spread over the unpack; the last one lands after the last entry (while
    // the files move into place, or as the version is written).
    for (const double at : {0.02, 0.2, 0.45, 0.7, 0.95, 1.0}) {
        auto child = world.Start(installed, profile);
        const bool reached =
            WaitUntil([&] { return !child->Running() || UnpackedSoFar(child->OutSoFar()) >= at; });
        child->Kill();
        const testsupport::ProcessResult r = child->Wait(std::chrono::seconds(10));
        ASSERT_TRUE(reached) << "no unpack within the time limit\n" << r.out << r.err;
        EXPECT_TRUE(OldOrCompleteNew(world, entries)) << "after a kill at " << at;
    }

    // A clean start applies the package again, from the archive when it is still there.
    const Outcome o = world.Run(installed, profile);
    EXPECT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    EXPECT_EQ(ReadIfThere(world.Data() / "res/version.txt"), "2");
    EXPECT_TRUE(OldOrCompleteNew(world, entries));
    EXPECT_FALSE(fs::exists(world.Data() / patch.file));
    EXPECT_FALSE(fs::exists(world.Data() / ".update-staging"));
}

}  // namespace
