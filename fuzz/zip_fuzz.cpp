// Hostile zip archives through every reader the program has for them:
//   - base::ZipArchive from memory: every entry read whole and streamed in small pieces;
//   - the scripts' and the update's extraction (LuaUnzipHelper, from memory and from a file)
//     into a release folder that holds a symbolic link to a folder outside;
//   - a zip-packaged install (engine::Package over the archive file), every file read.
//
// What must hold: an entry read whole has its declared size and the same bytes as streamed; an
// extraction writes nothing outside the release folder and nothing through the link, and when
// it reports success every file entry is on disk as a plain file with the entry's bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/zip_archive.h"
#include "base/zip_extractor.h"
#include "engine/package.h"
#include "fuzz_support.h"
#include "scripting/lua_unzip_helper.h"

using fuzzsupport::Check;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntries = 64;
constexpr std::uint64_t kMaxEntryBytes = 32u << 20;

// Every entry's bytes (read whole), by index; entries that fail to read are left out.
std::map<std::size_t, base::Bytes> ReadArchive(base::ZipArchive& zip) {
    std::map<std::size_t, base::Bytes> out;
    for (std::size_t i = 0; i < zip.EntryCount() && i < kMaxEntries; ++i) {
        const base::ZipEntry& e = zip.Entries()[i];
        auto whole = zip.Read(i, kMaxEntryBytes);
        auto reader = zip.Open(i);
        base::Bytes streamed;
        bool streamOk = reader.IsOk();
        while (streamOk) {
            std::uint8_t piece[7];
            auto n = reader->Read(piece);
            if (!n) {
                streamOk = false;
                break;
            }
            if (*n == 0) break;
            streamed.insert(streamed.end(), piece, piece + *n);
            if (streamed.size() > kMaxEntryBytes) break;
        }
        if (!whole) continue;
        Check(whole->size() == e.size, "entry '" + e.name + "' read " +
                                           std::to_string(whole->size()) + " bytes of " +
                                           std::to_string(e.size));
        Check(streamOk && streamed == *whole, "entry '" + e.name + "' streams other bytes");
        out.emplace(i, std::move(*whole));
    }
    return out;
}

void CheckNothingOutside(const fs::path& scratch) {
    std::error_code ec;
    for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        Check(name == "release" || name == "outside" || name == "pkg.zip",
              "extraction wrote " + it->path().string());
    }
    Check(fs::is_empty(scratch / "outside", ec), "extraction wrote through the link");
}

void CheckExtracted(const fs::path& release, base::ZipArchive& zip,
                    const std::map<std::size_t, base::Bytes>& bytes) {
    // The last entry for a target wins, as extraction writes in archive order.
    std::map<fs::path, std::size_t> last;
    for (std::size_t i = 0; i < zip.EntryCount(); ++i) {
        const base::ZipEntry& e = zip.Entries()[i];
        if (e.isDirectory || e.name.empty() || e.name.back() == '/' || e.name.back() == '\\')
            continue;
        if (auto target = base::ZipArchive::SafeJoin(release, e.name)) last[*target] = i;
    }
    for (const auto& [target, i] : last) {
        // A later directory entry or file below this path would have made it a folder.
        std::error_code ec;
        const auto st = fs::symlink_status(target, ec);
        if (st.type() == fs::file_type::directory) continue;
        Check(st.type() == fs::file_type::regular,
              "entry '" + zip.Entries()[i].name + "' is not a plain file after extraction");
        auto it = bytes.find(i);
        if (it == bytes.end()) continue;
        auto disk = base::ReadAllBytes(target);
        Check(disk.IsOk() && *disk == it->second,
              "entry '" + zip.Entries()[i].name + "' was written with other bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    const fs::path scratch = fuzzsupport::Scratch();
    fuzzsupport::Empty(scratch);
    const fs::path release = scratch / "release";
    fs::create_directories(release);
    fs::create_directories(scratch / "outside");
    fs::create_directory_symlink(scratch / "outside", release / "link");

    const base::ByteView input(data, size);
    auto zip = base::ZipArchive::OpenMemory(input);
    std::map<std::size_t, base::Bytes> bytes;
    if (zip) bytes = ReadArchive(*zip);

    // The scripts extract from memory, the update from the downloaded file: odd sizes take the
    // file path, so both are fuzzed without paying for two extractions a run.
    const fs::path file = scratch / "pkg.zip";
    fuzzsupport::WriteFile(file, base::AsText(input));
    const bool ok = size % 2
                        ? base::ExtractZipFile(file, release, base::ZipExtractOptions{}).IsOk()
                        : shell::LuaUnzipHelper::StartUnzipJobSync(input, release.string(), {});
    CheckNothingOutside(scratch);
    if (ok) {
        Check(zip.IsOk(), "extraction succeeded on an archive the reader refuses");
        if (zip->EntryCount() <= kMaxEntries) CheckExtracted(release, *zip, bytes);
    }

    if (auto package = engine::Package::Open(file)) {
        std::size_t n = 0;
        for (const auto& entry : package->List("", true)) {
            if (++n > kMaxEntries) break;
            if (package->FileSize(entry).value_or(0) > kMaxEntryBytes) continue;
            (void)package->ReadFile(entry);
        }
    }
    return 0;
}
