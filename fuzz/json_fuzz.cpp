// Hostile text through ParseJson: it must never crash, throw or recurse without bound, whatever
// it accepts must dump and parse back to the same document, and within its limits it must agree
// with nlohmann's own parser (same document, or a syntax error at the same byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    base::JsonLimits limits;
    limits.maxDepth = 64;
    limits.maxBytes = 1 << 20;
    const base::JsonParseResult r = base::ParseJson(text, limits);
    // nlohmann itself stops at a NUL byte, which ParseJson refuses.
    const bool limited = text.find('\0') != std::string_view::npos ||
                         (!r.Ok() && (r.error.rfind("JSON nesting deeper", 0) == 0 ||
                                      r.error.rfind("JSON text of", 0) == 0));
    if (!limited) {
        try {
            const base::Json theirs = base::Json::parse(text.begin(), text.end());
            if (!r.Ok() || r.value != theirs) std::abort();
        } catch (const base::Json::parse_error& e) {
            if (r.Ok() || r.errorOffset != (e.byte > 0 ? e.byte - 1 : 0)) std::abort();
        } catch (const std::exception&) {
            if (r.Ok()) std::abort();
        }
    }
    if (!r.Ok()) {
        if (!r.value.is_null() || r.errorOffset > size + 1) std::abort();
        return 0;
    }
    const std::string dumped = base::DumpJson(r.value);
    const base::JsonParseResult again = base::ParseJson(dumped, limits);
    if (!again.Ok()) std::abort();
    // NaN never comes out of the parser, so equality is exact for what it accepts.
    if (again.value != r.value) std::abort();
    return 0;
}
