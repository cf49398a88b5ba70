#include "base/json.h"

#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Builds the document from the parser's events. nlohmann's own builder adds every member
// through ordered_map's operator[], a linear search, so an object of n members took n^2/2 key
// comparisons (a 540 KB object of 50000 members took a minute); this one indexes the members
// of a large object by key. A repeated key keeps its first position and its last value, as
// nlohmann's builder does.
class OrderedBuilder : public nlohmann::json_sax<Json> {
  public:
    Json root;
    std::size_t errorAt = 0;
    std::string error;
    bool syntaxError = false;

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t& v) override { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return Open(Json::value_t::object); }
    bool start_array(std::size_t) override { return Open(Json::value_t::array); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& k) override {
        Level& level = open_.back();
        auto& members = static_cast<Members&>(level.value->get_ref<Json::object_t&>());
        // Small objects are searched, large ones indexed.
        constexpr std::size_t kIndexFrom = 16;
        std::size_t at = members.size();
        if (level.index.empty() && members.size() < kIndexFrom) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == k) at = i;
        } else {
            if (level.index.empty())
                for (std::size_t i = 0; i < members.size(); ++i)
                    level.index.emplace(members[i].first, i);
            at = level.index.try_emplace(k, members.size()).first->second;
        }
        if (at == members.size()) members.emplace_back(std::move(k), nullptr);
        slot_ = &members[at].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        if (const auto* p = dynamic_cast<const Json::parse_error*>(&e)) {
            // e.byte is 1-based: the position of the byte that could not be read.
            errorAt = p->byte > 0 ? p->byte - 1 : 0;
            syntaxError = true;
        }
        error = e.what();
        return false;
    }

  private:
    // The members of an object as the vector they are, for adding without ordered_map's search.
    using Members = std::vector<std::pair<const std::string, Json>>;
    static_assert(std::is_base_of_v<Members, Json::object_t>);
    struct Level {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // objects grown large only
    };

    // The (null) value the next event fills; only the innermost open container ever grows, so
    // pointers to the outer ones stay valid.
    Json* Next() {
        if (open_.empty()) return &root;
        Json& top = *open_.back().value;
        if (top.is_array()) return &top.get_ref<Json::array_t&>().emplace_back();
        return slot_;
    }
    template <class V>
    bool Put(V&& value) {
        *Next() = std::forward<V>(value);
        return true;
    }
    bool Open(Json::value_t type) {
        Json* at = Next();
        *at = type;
        open_.push_back({at, {}});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<Level> open_;
    Json* slot_ = nullptr;
};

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
    // nlohmann's lexer takes a NUL byte for the end of the text and ignores whatever follows;
    // JSON has no place for one (in strings control characters must be escaped).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return Failure(nul, fmt::format("JSON syntax error at byte {}: a NUL byte", nul));
    std::size_t deepAt = 0;
    if (FindExcessDepth(text, limits.maxDepth, deepAt)) {
        return Failure(
            deepAt, fmt::format("JSON nesting deeper than {} at byte {}", limits.maxDepth, deepAt));
    }
    OrderedBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return Failure(0, fmt::format("JSON parse failed: {}", e.what()));
    }
    if (!ok) {
        if (builder.syntaxError)
            return Failure(builder.errorAt, fmt::format("JSON syntax error at byte {}: {}",
                                                        builder.errorAt, builder.error));
        return Failure(0, fmt::format("JSON parse failed: {}", builder.error));
    }
    JsonParseResult r;
    r.value = std::move(builder.root);
    return r;
}

std::string JsonString(const Json& object, std::string_view key, std::string_view fallback) {
    if (!object.is_object()) return std::string(fallback);
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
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
