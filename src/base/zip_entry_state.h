#pragma once
// Internal to the zip reader: what a ZipEntryReader holds.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/zip_entry_reader.h"
#include "base/zip_handle.h"

namespace base {

struct ZipEntryReader::State {
    std::shared_ptr<zipdetail::ArchiveHandle> archive;  // outlives the file handle below
    zip_file_t* file = nullptr;
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    std::string error;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (file) zip_fclose(file);
    }
};

}  // namespace base
