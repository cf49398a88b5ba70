#pragma once
// Internal to the zip reader: the shared libzip handle behind ZipArchive and ZipEntryReader.

#include <zip.h>

#include "base/bytes.h"

namespace base::zipdetail {

struct ArchiveHandle {
    zip_t* za = nullptr;
    Bytes memory;  // the archive bytes for archives opened from memory
    ArchiveHandle() = default;
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;
    ~ArchiveHandle() {
        if (za) zip_discard(za);
    }
};

}  // namespace base::zipdetail
