/*
 * Parses an answer and reads single members out of it, turning every mismatch into an empty
 * optional. Object logs its own failures, while Text and Bool return nullopt silently, so a caller
 * that needs the member reports it through Fail.
 */
#include "platform/host_answer.h"

#include "engine/log.h"

namespace shell {

std::optional<base::Json> HostAnswer::Object(std::string_view who, std::string_view text) {
    base::JsonParseResult parsed = base::ParseJson(text);
    if (!parsed) {
        Fail(who, "the answer is not JSON (" + parsed.error + ")");
        return std::nullopt;
    }
    if (!parsed.value.is_object()) {
        Fail(who, "the answer is not a JSON object");
        return std::nullopt;
    }
    // A member of a local is not moved implicitly on return, so the explicit move spares a copy of
    // the whole tree.
    return std::move(parsed.value);
}

std::optional<std::string> HostAnswer::Text(const base::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // The JSON number 12 comes back as the text 12.
    if (it->is_number()) return base::DumpJson(*it);
    return std::nullopt;
}

std::optional<bool> HostAnswer::Bool(const base::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

void HostAnswer::Fail(std::string_view who, std::string_view what) {
    engine::Log::Error(std::string(who) + ": " + std::string(what));
}

}  // namespace shell
