#pragma once
// Internal to the zip reader: the shared libzip handle behind ZipArchive and ZipEntryReader.

#include <zip.h>

#include <string>

#include "base/bytes.h"

namespace base::zipdetail {

// libzip's text for an error code.
inline std::string ErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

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
