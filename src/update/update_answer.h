#pragma once
// The update server's answer, checked before anything acts on it: a JSON object with a text
// "host", a "current" object with an integer "resversion", and a "resources" array whose every
// entry has a "file" that stays below the data directory, a "size" of 0 to 2^31-1 and a text
// "md5". Anything else is refused whole, so a bad answer never touches the data directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/package_job.h"

namespace shell {

struct UpdateAnswer {
    std::string host;
    std::int32_t resversion = 0;
    std::vector<PackageJob::Package> resources;

    // The answer, or std::nullopt with the reason in *error.
    static std::optional<UpdateAnswer> Parse(std::string_view body, std::string* error);
    // The client-version answer's "MIN" (an integer, or an integer written as text).
    static std::optional<std::int32_t> ParseClientMin(std::string_view body, std::string* url,
                                                      std::string* error);
};

}  // namespace shell
