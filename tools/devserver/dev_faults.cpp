#include "dev_faults.h"

#include <charconv>

#include "base/json.h"

namespace devserver {

namespace {

bool ParseInt(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

bool ParseBool(std::string_view text, bool& out) {
    if (text == "1" || text == "true" || text == "on" || text.empty()) {
        out = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "off") {
        out = false;
        return true;
    }
    return false;
}

const char* AnswerName(int kind) {
    switch (static_cast<AnswerKind>(kind)) {
        case AnswerKind::Normal: return "normal";
        case AnswerKind::Garbage: return "garbage";
        case AnswerKind::WrongShape: return "wrongshape";
        case AnswerKind::BadUtf8: return "badutf8";
        case AnswerKind::Huge: return "huge";
    }
    return "normal";
}

}  // namespace

bool DevFaults::Apply(std::string_view name, std::string_view value, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::int64_t n = 0;
    bool b = false;
    if (name == "reset") {
        Reset();
        return true;
    }
    if (name == "delay_ms" || name == "hold_ms" || name == "http_status") {
        if (!ParseInt(value, n) || n < 0 || n > 600000) return fail(std::string(name) + " needs a number from 0 to 600000");
        if (name == "delay_ms") delayMs = static_cast<int>(n);
        if (name == "hold_ms") holdMs = static_cast<int>(n);
        if (name == "http_status") {
            if (n != 0 && (n < 100 || n > 599)) return fail("http_status needs 0 or an HTTP status");
            httpStatus = static_cast<int>(n);
        }
        return true;
    }
    if (name == "huge_bytes") {
        if (!ParseInt(value, n) || n < 0 || n > (1ll << 31)) return fail("huge_bytes needs a number up to 2^31");
        hugeBytes = n;
        return true;
    }
    if (name == "bad_length") {
        if (!ParseInt(value, n) || n < INT32_MIN || n > INT32_MAX) return fail("bad_length needs a 32-bit number");
        badLength = n;
        return true;
    }
    if (name == "answer") {
        for (int k = 0; k <= static_cast<int>(AnswerKind::Huge); ++k) {
            if (value == AnswerName(k)) {
                answerKind = k;
                return true;
            }
        }
        return fail("answer is one of normal, garbage, wrongshape, badutf8, huge");
    }
    if (name == "split_frames" || name == "close_mid_frame") {
        if (!ParseBool(value, b)) return fail(std::string(name) + " needs 0 or 1");
        if (name == "split_frames") splitFrames = b;
        if (name == "close_mid_frame") closeMidFrame = b;
        return true;
    }
    return fail("unknown switch \"" + std::string(name) + "\"");
}

void DevFaults::Reset() {
    delayMs = 0;
    holdMs = 0;
    httpStatus = 0;
    answerKind = static_cast<int>(AnswerKind::Normal);
    hugeBytes = 100ll * 1024 * 1024;
    splitFrames = false;
    closeMidFrame = false;
    badLength = 0;
}

std::string DevFaults::Describe() const {
    base::Json j = base::Json::object();
    j["delay_ms"] = delayMs.load();
    j["hold_ms"] = holdMs.load();
    j["http_status"] = httpStatus.load();
    j["answer"] = AnswerName(answerKind.load());
    j["huge_bytes"] = hugeBytes.load();
    j["split_frames"] = splitFrames.load();
    j["close_mid_frame"] = closeMidFrame.load();
    j["bad_length"] = badLength.load();
    return base::DumpJson(j);
}

}  // namespace devserver
