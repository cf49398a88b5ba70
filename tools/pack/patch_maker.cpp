/*
 * Compares two resource trees by content and writes the new or changed files to a zip. Both trees
 * are first listed as sorted maps keyed by relative path, so a file is matched by its place in the
 * tree and a renamed one counts as one removed and one added. The zip is built in memory and
 * reaches the disk only after each read and comparison has succeeded.
 */
#include "patch_maker.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "base/files.h"
#include "base/md5.h"
#include "base/zip_writer.h"
#include "engine/bundle_writer.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

// Relative path ('/' separated) → full path of every regular file below root.
base::Result<std::map<std::string, fs::path>> ListFiles(const fs::path& root) {
    using R = base::Result<std::map<std::string, fs::path>>;
    std::map<std::string, fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return R::Fail(root.string() + ": not a folder");
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
        if (ec) return R::Fail(root.string() + ": " + ec.message());
        // Must come before the regular-file test, which follows links and would let a linked file
        // through.
        if (it->is_symlink())
            return R::Fail(it->path().string() + ": symbolic links are not packed");
        if (!it->is_regular_file()) continue;
        files.emplace(fs::relative(it->path(), root).generic_string(), it->path());
    }
    // A failed step turns the iterator into the end iterator, so the loop stops without reaching
    // its own check. Without this one a partial listing would pass as complete.
    if (ec) return R::Fail(root.string() + ": " + ec.message());
    return files;
}

}  // namespace

fs::path PatchMaker::DataRoot(const fs::path& dir) {
    std::error_code ec;
    const fs::path data = dir / "assets" / "data";
    return fs::is_directory(data, ec) ? data : dir;
}

base::Result<PatchReport> PatchMaker::Make(const fs::path& oldDir, const fs::path& newDir,
                                           const fs::path& outZip) {
    using R = base::Result<PatchReport>;
    auto oldFiles = ListFiles(DataRoot(oldDir));
    if (!oldFiles) return R::Fail(oldFiles.Error());
    auto newFiles = ListFiles(DataRoot(newDir));
    if (!newFiles) return R::Fail(newFiles.Error());

    PatchReport report;
    auto zip = base::ZipWriter::CreateInMemory();
    if (!zip) return R::Fail(zip.Error());
    // A fixed entry time keeps the clock out of the zip, so its MD5 does not depend on when it was
    // made.
    zip->SetModificationTime(engine::BundleWriter::kEntryTime);
    for (const auto& [rel, path] : *newFiles) {
        auto bytes = base::ReadAllBytes(path);
        if (!bytes) return R::Fail(path.string() + ": " + bytes.Error());
        auto old = oldFiles->find(rel);
        if (old != oldFiles->end()) {
            auto before = base::ReadAllBytes(old->second);
            if (!before) return R::Fail(old->second.string() + ": " + before.Error());
            // Bytes decide, not timestamps: a file that was only touched stays out. Two equal
            // trees still produce a zip, with no entries.
            if (*before == *bytes) continue;
        }
        if (auto s = zip->AddBytes(rel, base::ByteView(*bytes)); !s) return R::Fail(s.Error());
        report.files.push_back(rel);
    }
    for (const auto& [rel, path] : *oldFiles)
        if (!newFiles->count(rel)) report.removed.push_back(rel);

    auto bytes = zip->CloseToBytes();
    if (!bytes) return R::Fail(bytes.Error());
    // A bare name such as patch.zip has an empty parent path, so there is no folder to create.
    if (outZip.has_parent_path())
        if (auto s = base::EnsureDir(outZip.parent_path()); !s) return R::Fail(s.Error());
    if (auto s = base::WriteAll(outZip, base::ByteView(*bytes)); !s) return R::Fail(s.Error());
    report.size = bytes->size();
    report.md5 = base::Md5::HexLower(base::Md5::Compute(base::ByteView(*bytes)));
    return report;
}

}  // namespace pack
