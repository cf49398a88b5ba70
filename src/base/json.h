#pragma once
// JSON documents keep their key order (servers and scripts compare dumped texts), and text from
// outside is parsed with hard limits so hostile input is an error value, never an exception,
// a huge allocation or a stack overflow.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

using Json = nlohmann::ordered_json;

struct JsonLimits {
    // Deepest nesting of arrays and objects accepted; the outermost container is depth 1.
    std::size_t maxDepth = 128;
    std::size_t maxBytes = 64u * 1024u * 1024u;
};

struct JsonParseResult {
    Json value;         // null unless Ok()
    std::string error;  // empty on success; names the byte offset of the fault
    std::size_t errorOffset = 0;

    bool Ok() const { return error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// Parses exactly one JSON text (surrounding whitespace allowed). Fails on syntax errors,
// invalid UTF-8 inside strings, input longer than maxBytes and nesting deeper than maxDepth.
JsonParseResult ParseJson(std::string_view text, const JsonLimits& limits = {});

// Compact text (no spaces) in the document's own key order. Strings holding invalid UTF-8 are
// written with U+FFFD in place of the bad bytes instead of throwing.
std::string DumpJson(const Json& value);
// `text` as a JSON string literal: quoted, control characters escaped, invalid UTF-8 replaced.
// Messages quote names taken from files this way, so a name cannot break a message into lines.
std::string JsonQuote(std::string_view text);

// The string member `key` of `object`, or `fallback` when `object` is no object, lacks the
// member or holds something else there.
std::string JsonString(const Json& object, std::string_view key, std::string_view fallback = {});

// Indented text for files people read (the settings store, device profiles).
std::string DumpJsonPretty(const Json& value, int indent = 2);

}  // namespace base
