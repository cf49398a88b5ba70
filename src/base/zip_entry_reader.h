#pragma once
// Streams one decompressed zip entry in chunks, so large entries are copied to disk without
// being held whole. Obtained from ZipArchive::Open; keeps the archive's handle alive.

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"

namespace base {

class ZipEntryReader {
  public:
    struct State;

    explicit ZipEntryReader(std::unique_ptr<State> state);
    ZipEntryReader(ZipEntryReader&&) noexcept;
    ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
    ~ZipEntryReader();

    // Fills up to buffer.size() bytes; 0 at the end of the entry. A failure (corrupt data,
    // CRC mismatch at the end, less or more data than the archive declares) is an error value,
    // after which every read fails.
    Result<std::size_t> Read(std::span<std::uint8_t> buffer);
    std::uint64_t BytesRead() const;
    // The size the archive declares for the entry.
    std::uint64_t Size() const;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace base
