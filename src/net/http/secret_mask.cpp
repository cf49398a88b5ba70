/*
 * Replaces the values of secret-looking names in text before it is logged, either in JSON or in
 * URL queries. Both scanners walk the text once, copy what they keep and ask IsSecretKey about
 * each name they find. They work on the characters without parsing a document, so text that is cut
 * off or not quite JSON can still be handled.
 */
#include "net/http/secret_mask.h"

#include <array>
#include <cctype>

namespace shell {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// End (one past the closing quote) of the string token starting at `start` (a '"'), or npos
// when it is not closed.
std::size_t StringEnd(std::string_view text, std::size_t start) {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        // Skips the escaped character, so \" does not end the string: for "a\"b" the result is 6,
        // one past the last quote.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// End of the JSON value starting at `start`: a string, a balanced object or array (strings
// inside skipped), or a bare scalar up to the next delimiter.
std::size_t ValueEnd(std::string_view text, std::size_t start) {
    // Requires start < text.size(), which MaskJsonText checks before calling.
    const char c = text[start];
    if (c == '"') return StringEnd(text, start);
    if (c == '{' || c == '[') {
        // Braces and brackets share one counter: {"a":[1,2]} goes 1, 2, 1, 0 and ends at 11. If it
        // never returns to 0, the rest of the text counts as the value.
        int depth = 0;
        for (std::size_t i = start; i < text.size(); ++i) {
            const char d = text[i];
            if (d == '"') {
                const std::size_t e = StringEnd(text, i);
                if (e == std::string_view::npos) return text.size();
                // The loop's ++i then lands on the character after the closing quote.
                i = e - 1;
            } else if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return text.size();
    }
    std::size_t i = start;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           !IsSpace(text[i]))
        ++i;
    return i;
}

}  // namespace

// Compares names without case, '_', '-' and spaces, so "Session_ID" becomes "sessionid". Short
// words must match whole, which keeps "design" from matching "sign"; the suffix lists catch
// compounds, so "access_token" matches through "token".
bool SecretMask::IsSecretKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c == '_' || c == '-' || c == ' ') continue;
        // The cast matters because std::tolower is undefined for negative char values.
        key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (key.empty()) return false;
    static constexpr std::array<std::string_view, 17> kExact = {
        "sessionid", "session",  "sessionkey", "sid",    "sign",      "signature",
        "password",  "passwd",   "pwd",        "pass",   "secret",    "authorization",
        "auth",      "authcode", "ticket",     "apikey", "privatekey"};
    for (std::string_view e : kExact) {
        if (key == e) return true;
    }
    static constexpr std::array<std::string_view, 4> kSuffixes = {"token", "password", "secret",
                                                                  "sessionid"};
    for (std::string_view s : kSuffixes) {
        // Without the size test the subtraction would wrap for short keys, and compare would
        // throw.
        if (key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    // Store receipts, signed purchase data and authorization codes are as good as the
    // purchase or the sign-in itself.
    static constexpr std::array<std::string_view, 2> kStoreExact = {"authorizationcode",
                                                                    "receiptdata"};
    static constexpr std::array<std::string_view, 2> kStoreSuffixes = {"receipt", "signature"};
    for (std::string_view e : kStoreExact) {
        if (key == e) return true;
    }
    for (std::string_view s : kStoreSuffixes) {
        if (key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    return false;
}

// Copies text up to a secret key, then the key with its colon and spacing, and puts the mask in
// place of the value. Objects and arrays under a secret key are replaced whole.
std::string SecretMask::MaskJsonText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t end = StringEnd(text, i);
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, end - i));
        std::size_t j = end;
        while (j < text.size() && IsSpace(text[j])) ++j;
        // A string with no colon after it is a value, not a key. For other keys scanning resumes
        // right after the name, so secret names nested in their values are still found. The substr
        // drops both quotes: for "pwd" at i = 0 with end = 5 it takes 3 characters from 1.
        if (j >= text.size() || text[j] != ':' || !IsSecretKey(text.substr(i + 1, end - i - 2))) {
            i = end;
            continue;
        }
        ++j;
        while (j < text.size() && IsSpace(text[j])) ++j;
        out.append(text.substr(end, j - end));
        if (j >= text.size()) {
            i = j;
            continue;
        }
        const std::size_t valueEnd = ValueEnd(text, j);
        if (valueEnd == j + 2 && text[j] == '"') {
            // An empty value hides nothing, and shows that there was none.
            i = j;
            continue;
        }
        // The mask is quoted whatever the value's type was, so a masked number or object still
        // leaves valid JSON.
        out += '"';
        out += Mask;
        out += '"';
        // npos means the string value was never closed; the rest is dropped, so a cut-off secret
        // is not copied.
        i = valueEnd == std::string_view::npos ? text.size() : valueEnd;
    }
    return out;
}

// Works piece by piece: in "/p?sid=abc&x=1" the piece "/p" is copied with its '?', "sid=" is
// followed by the mask, and "&x=1" is kept. Unlike in JSON, an empty value is masked too.
std::string SecretMask::MaskQuery(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A parameter name starts at the text's start or after a separator.
        const std::size_t nameStart = i;
        std::size_t j = i;
        while (j < text.size() && text[j] != '=' && text[j] != '&' && text[j] != '?' &&
               text[j] != ';' && text[j] != '#' && !IsSpace(text[j]) && text[j] != '"')
            ++j;
        // When the name is not secret, the text after its '=' is read as a possible name in turn,
        // so "x=sid=5" is masked after "sid=".
        if (j < text.size() && text[j] == '=' && j > nameStart &&
            IsSecretKey(text.substr(nameStart, j - nameStart))) {
            out.append(text.substr(nameStart, j + 1 - nameStart));
            std::size_t v = j + 1;
            while (v < text.size() && text[v] != '&' && text[v] != ';' && text[v] != '#' &&
                   !IsSpace(text[v]) && text[v] != '"')
                ++v;
            out += Mask;
            // Leaves the separator unread; the next pass finds an empty name there and copies it.
            i = v;
            continue;
        }
        out.append(text.substr(nameStart, j - nameStart));
        if (j < text.size()) out.push_back(text[j]);
        // At the end of the text this is one past the size, which ends the loop.
        i = j + 1;
    }
    return out;
}

}  // namespace shell
