// Update-server and client-version answers as the version check meets them. An accepted
// update answer must only name package files that stay below the data directory, with sizes
// the download can take; a refusal must always say why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/update_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (auto answer = shell::UpdateAnswer::Parse(body, &error)) {
        const std::filesystem::path root = "/data/files";
        for (const auto& package : answer->resources) {
            if (package.size < 0 || package.size > INT32_MAX) std::abort();
            if (package.file.empty()) std::abort();
            const std::filesystem::path joined = (root / package.file).lexically_normal();
            const std::filesystem::path rel = joined.lexically_relative(root);
            if (rel.empty() || rel == "." || *rel.begin() == "..") std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }

    std::string url;
    error.clear();
    if (!shell::UpdateAnswer::ParseClientMin(body, &url, &error) && error.empty()) std::abort();
    return 0;
}
