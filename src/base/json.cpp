#include "base/json.h"

#include <fmt/format.h>

namespace base {
namespace {

// nlohmann's parser itself keeps its own stack, but copying, comparing and dumping a document
// recurse, so the depth is checked on the raw text before any value is built. Outside of
// strings every '[' and '{' opens a level; for valid JSON this count is exact, and for invalid
// JSON an early "too deep" is as good an error as the parser's.
bool FindExcessDepth(std::string_view text, std::size_t maxDepth, std::size_t& offset) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > maxDepth) {
                    offset = i;
                    return true;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

JsonParseResult Failure(std::size_t offset, std::string message) {
    JsonParseResult r;
    r.errorOffset = offset;
    r.error = std::move(message);
    return r;
}

}  // namespace

JsonParseResult ParseJson(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        return Failure(limits.maxBytes,
                       fmt::format("JSON text of {} bytes exceeds the limit of {} bytes",
                                   text.size(), limits.maxBytes));
    }
    std::size_t deepAt = 0;
    if (FindExcessDepth(text, limits.maxDepth, deepAt)) {
        return Failure(
            deepAt, fmt::format("JSON nesting deeper than {} at byte {}", limits.maxDepth, deepAt));
    }
    JsonParseResult r;
    try {
        r.value = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // e.byte is 1-based: the position of the byte that could not be read.
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        return Failure(at, fmt::format("JSON syntax error at byte {}: {}", at, e.what()));
    } catch (const std::exception& e) {
        return Failure(0, fmt::format("JSON parse failed: {}", e.what()));
    }
    return r;
}

std::string DumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JsonQuote(std::string_view text) {
    return DumpJson(Json(std::string(text)));
}

std::string DumpJsonPretty(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace base
