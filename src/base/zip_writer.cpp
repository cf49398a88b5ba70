/*
 * Collects entries in a libzip handle and lets libzip write them all in one go at close. Each Add
 * method makes a libzip source, adds it under its name and leaves compression, Unix mode and time
 * to Finish. Sources are read only at close, so the data behind them has to stay in place until
 * then. Closing drops the handle, after which adding fails; an in-memory writer keeps its source
 * so that CloseToBytes can read the result back.
 */
#include "base/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include "base/zip_handle.h"

#include <fmt/format.h>

#include "base/files.h"

namespace base {
namespace {

// End-of-central-directory record of an archive without entries; libzip writes no file at all
// for an empty archive, but readers expect a valid one.
constexpr std::uint8_t kEmptyZip[22] = {'P', 'K', 5, 6};

}  // namespace

// Everything libzip needs until the archive is written. A null `za` means closed. The destructor's
// body runs before the members go, so `pending` is still there while the handle is discarded.
struct ZipWriter::State {
    zip_t* za = nullptr;
    zip_source_t* memory = nullptr;  // kept alive past zip_close for in-memory archives
    std::filesystem::path path;
    // A deque because adding at the end leaves earlier elements where they are; libzip holds plain
    // pointers to their data.
    std::deque<Bytes> pending;  // data of AddBytes entries, read by libzip at close

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (za) zip_discard(za);
        if (memory) zip_source_free(memory);
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because State is complete only in this file, and the unique_ptr needs that to
// delete it. A writer that was moved from has a null state_, which the other methods test for.
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::Create(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    state->path = path;
    int code = 0;
    // Truncating makes libzip ignore the contents of an existing file; the file itself is replaced
    // only when the archive is closed.
    state->za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!state->za) {
        return Result<ZipWriter>::Fail(
            fmt::format("cannot create zip {}: {}", path.string(), zipdetail::ErrorText(code)));
    }
    return ZipWriter(std::move(state));
}

Result<ZipWriter> ZipWriter::CreateInMemory() {
    auto state = std::make_unique<State>();
    zip_error_t err;
    zip_error_init(&err);
    state->memory = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (state->memory) {
        // The source starts with one reference and this makes two: one for the archive handle,
        // which takes it over when the open succeeds, and one for State. Without the second,
        // zip_close would free the bytes that CloseToBytes reads.
        zip_source_keep(state->memory);  // our reference, released in ~State
        state->za = zip_open_from_source(state->memory, ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!state->za) zip_source_free(state->memory);  // the reference zip_open did not take
    }
    // Reached with a null handle when either the source or the archive could not be made. The text
    // is copied before zip_error_fini, as it may belong to the error object.
    if (!state->za) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Result<ZipWriter>::Fail("cannot create zip in memory: " + msg);
    }
    zip_error_fini(&err);
    return ZipWriter(std::move(state));
}

// Counts entries that are added but not yet written. A closed or moved-from writer gives 0.
std::size_t ZipWriter::EntryCount() const {
    if (!state_ || !state_->za) return 0;
    const zip_int64_t n = zip_get_num_entries(state_->za, 0);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// The common last step of the Add methods. They pass on the index libzip returned, even a negative
// one, so that a failed add is reported here with libzip's own text.
Status ZipWriter::Finish(std::int64_t index, std::string_view name, ZipCompression method,
                         std::uint32_t mode) {
    zip_t* za = state_->za;
    if (index < 0)
        return Status::Fail(fmt::format("cannot add zip entry '{}': {}", name, zip_strerror(za)));
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_int32_t cm = method == ZipCompression::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // The Unix mode belongs in the upper 16 bits of the external attributes: S_IFREG | 0644 is
    // 0x81A4 and is stored as 0x81A40000. The time is set only if one was chosen before this entry
    // was added.
    if (zip_set_file_compression(za, i, cm, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        (mtime_ && zip_file_set_mtime(za, i, *mtime_, 0) != 0)) {
        return Status::Fail(
            fmt::format("cannot set up zip entry '{}': {}", name, zip_strerror(za)));
    }
    return Status::Ok();
}

Status ZipWriter::AddBytes(std::string_view name, ByteView data, ZipCompression method) {
    return AddBuffer(name, data, method, S_IFREG | 0644);
}

Status ZipWriter::AddBuffer(std::string_view name, ByteView data, ZipCompression method,
                            std::uint32_t mode) {
    if (!state_ || !state_->za) return Status::Fail("zip writer is closed");
    const std::string n(name);
    // Copied because libzip reads the bytes at close, when the caller's buffer may be gone. The 0
    // passed to zip_source_buffer tells libzip not to free them, since `pending` owns them.
    Bytes& stored = state_->pending.emplace_back(data.begin(), data.end());
    zip_source_t* src = zip_source_buffer(state_->za, stored.data(), stored.size(), 0);
    if (!src)
        return Status::Fail(
            fmt::format("cannot add zip entry '{}': {}", name, zip_strerror(state_->za)));
    const zip_int64_t idx =
        zip_file_add(state_->za, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
    // to free.
    if (idx < 0) zip_source_free(src);
    return Finish(idx, name, method, mode);
}

Status ZipWriter::AddFile(std::string_view name, const std::filesystem::path& source,
                          ZipCompression method) {
    if (!state_ || !state_->za) return Status::Fail("zip writer is closed");
    std::error_code ec;
    // Checked now so that a missing file fails at this call and not at Close. The error code form
    // keeps it from throwing.
    if (!std::filesystem::is_regular_file(source, ec)) {
        return Status::Fail(
            fmt::format("cannot add {} to zip: not a readable file", source.string()));
    }
    const std::string n(name);
    // Start 0 and length -1 mean the whole file. Its own permissions are not carried over; the
    // entry gets 0644.
    zip_source_t* src = zip_source_file(state_->za, source.c_str(), 0, -1);
    if (!src)
        return Status::Fail(
            fmt::format("cannot add {} to zip: {}", source.string(), zip_strerror(state_->za)));
    const zip_int64_t idx =
        zip_file_add(state_->za, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (idx < 0) zip_source_free(src);
    return Finish(idx, name, method, S_IFREG | 0644);
}

Status ZipWriter::AddDirectory(std::string_view name) {
    if (!state_ || !state_->za) return Status::Fail("zip writer is closed");
    std::string n(name);
    while (!n.empty() && n.back() == '/') n.pop_back();
    // libzip adds the closing slash itself, so "maps" and "maps/" give the same entry.
    const zip_int64_t idx = zip_dir_add(state_->za, n.c_str(), ZIP_FL_ENC_UTF_8);
    if (idx < 0)
        return Status::Fail(
            fmt::format("cannot add zip directory '{}': {}", name, zip_strerror(state_->za)));
    return Finish(idx, name, ZipCompression::Store, S_IFDIR | 0755);
}

// The S_IFLNK type in the mode is what makes this a link; without it the entry would unpack as a
// small file holding the target's text.
Status ZipWriter::AddSymlink(std::string_view name, std::string_view target) {
    return AddBuffer(name, AsBytes(target), ZipCompression::Store, S_IFLNK | 0777);
}

Status ZipWriter::Close() {
    if (!state_ || !state_->za) return Status::Fail("zip writer is closed");
    // Has to be taken while the handle is open.
    const bool empty = EntryCount() == 0;
    if (empty) {
        zip_discard(state_->za);
        state_->za = nullptr;
        // Nothing to write here: CloseToBytes supplies the empty archive itself.
        if (state_->memory) return Status::Ok();
        return WriteAll(state_->path, ByteView(kEmptyZip, sizeof kEmptyZip));
    }
    // A failed zip_close leaves the handle open, so it must be discarded, after its error text has
    // been copied. A successful one frees the handle, and the pointer is cleared so that ~State
    // doesn't discard it again.
    if (zip_close(state_->za) != 0) {
        const std::string msg = zip_strerror(state_->za);
        zip_discard(state_->za);
        state_->za = nullptr;
        return Status::Fail("cannot write zip: " + msg);
    }
    state_->za = nullptr;
    // Only now, as zip_close has just read these buffers.
    state_->pending.clear();
    return Status::Ok();
}

Result<Bytes> ZipWriter::CloseToBytes() {
    if (!state_ || !state_->memory)
        return Result<Bytes>::Fail("zip writer is not an in-memory writer");
    // Asked before Close, after which EntryCount gives 0 for every writer.
    const bool empty = EntryCount() == 0;
    if (Status s = Close(); !s) return Result<Bytes>::Fail(s.Error());
    if (empty) return Bytes(kEmptyZip, kEmptyZip + sizeof kEmptyZip);
    // Still valid after Close thanks to the reference taken in CreateInMemory.
    zip_source_t* src = state_->memory;
    if (zip_source_open(src) != 0)
        return Result<Bytes>::Fail("cannot read back the zip written to memory");
    Bytes out;
    std::uint8_t buf[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(src, buf, sizeof buf);
        if (n < 0) {
            zip_source_close(src);
            return Result<Bytes>::Fail("cannot read back the zip written to memory");
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    zip_source_close(src);
    return out;
}

}  // namespace base
