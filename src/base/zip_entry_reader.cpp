#include "base/zip_entry_reader.h"

#include <string>

#include <fmt/format.h>

#include "base/zip_entry_state.h"

namespace base {

ZipEntryReader::ZipEntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

Result<std::size_t> ZipEntryReader::Read(std::span<std::uint8_t> buffer) {
    if (!state_ || !state_->file) return Result<std::size_t>::Fail("zip entry reader is closed");
    if (!state_->error.empty()) return Result<std::size_t>::Fail(state_->error);
    if (buffer.empty()) return std::size_t{0};
    const zip_int64_t n = zip_fread(state_->file, buffer.data(), buffer.size());
    if (n < 0) {
        state_->error = fmt::format("cannot read zip entry '{}': {}", state_->name,
                                    zip_file_strerror(state_->file));
        return Result<std::size_t>::Fail(state_->error);
    }
    state_->bytesRead += static_cast<std::uint64_t>(n);
    // libzip checks the CRC but not the length: data that ends before the declared size, or
    // runs past it, is a damaged entry even when the CRC of what came out matches.
    if (state_->bytesRead > state_->size || (n == 0 && state_->bytesRead != state_->size)) {
        state_->error =
            fmt::format("cannot read zip entry '{}': damaged ({} bytes where {} are declared)",
                        state_->name, state_->bytesRead, state_->size);
        return Result<std::size_t>::Fail(state_->error);
    }
    return static_cast<std::size_t>(n);
}

std::uint64_t ZipEntryReader::BytesRead() const {
    return state_ ? state_->bytesRead : 0;
}
std::uint64_t ZipEntryReader::Size() const {
    return state_ ? state_->size : 0;
}

}  // namespace base
