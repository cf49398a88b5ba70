/*
 * Turns a switch name and a text value into a checked change of one shared setting, and reports
 * the settings back as JSON. Apply stores a value only after it has passed its checks, so a
 * refused one leaves the earlier setting in place. Switches with named choices are kept as a
 * number that indexes a name table: Apply searches the table and Describe reads it back. The
 * settings are separate atomics, so a request served during Reset can see some old and some new
 * values.
 */
#include "dev_faults.h"

#include <charconv>

#include "base/json.h"

namespace devserver {

namespace {

// The whole text must be one number: "12x" stops at the x and is refused, as are empty text and a
// value too large for 64 bits. Since "12x" still writes 12 to out, callers may use out only after
// true.
bool ParseInt(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// Empty text counts as true, so naming a switch without a value turns it on. The words are matched
// exactly, in lower case.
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

// Serves both directions: Apply compares its value with each name in turn, Describe prints the
// current one. Without a default label, compilers can warn when a new kind has no name; the last
// return covers numbers outside the enum.
const char* AnswerName(int kind) {
    switch (static_cast<AnswerKind>(kind)) {
        case AnswerKind::Normal:
            return "normal";
        case AnswerKind::Garbage:
            return "garbage";
        case AnswerKind::WrongShape:
            return "wrongshape";
        case AnswerKind::BadUtf8:
            return "badutf8";
        case AnswerKind::Huge:
            return "huge";
    }
    return "normal";
}

// The position is the enum value: "no_host" stands at index 4, as NoHost does in UpdateAnswerKind.
// A new name must take the same place in both, and the same holds for the three tables below.
constexpr const char* kUpdateAnswerNames[] = {"normal",        "garbage",       "no_current",
                                              "no_resources",  "no_host",       "negative_size",
                                              "escaping_name", "absolute_name", "huge_garbage"};
constexpr const char* kClientVersionNames[] = {"normal", "garbage", "no_min", "min_as_text"};
constexpr const char* kMd5Names[] = {"normal", "wrong", "upper"};
constexpr const char* kSignatureNames[] = {"normal", "missing", "bad", "tampered"};

// Stores the index of an exact match and leaves out alone when there is none.
template <std::size_t N>
bool PickName(const char* const (&names)[N], std::string_view value, std::atomic<int>& out) {
    for (std::size_t k = 0; k < N; ++k) {
        if (value == names[k]) {
            out = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

// Builds the error texts from the table itself, such as "normal, wrong, upper", so they follow any
// change to it.
template <std::size_t N>
std::string NameList(const char* const (&names)[N]) {
    std::string s;
    for (std::size_t k = 0; k < N; ++k) s += (k ? ", " : "") + std::string(names[k]);
    return s;
}

// A number outside the table gives the first name, which is "normal" in each of these tables.
template <std::size_t N>
const char* NameOf(const char* const (&names)[N], int k) {
    return k >= 0 && static_cast<std::size_t>(k) < N ? names[k] : names[0];
}

}  // namespace

bool DevFaults::Apply(std::string_view name, std::string_view value, std::string* error) {
    // Lets a branch record its reason and return false in one statement; error may be null.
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
    // The three share one range check, which also makes the casts to int lossless. http_status is
    // then narrowed further: 50 passes here but is refused below, while 0 remains allowed as
    // "off".
    if (name == "delay_ms" || name == "hold_ms" || name == "http_status") {
        if (!ParseInt(value, n) || n < 0 || n > 600000)
            return fail(std::string(name) + " needs a number from 0 to 600000");
        if (name == "delay_ms") delayMs = static_cast<int>(n);
        if (name == "hold_ms") holdMs = static_cast<int>(n);
        if (name == "http_status") {
            if (n != 0 && (n < 100 || n > 599))
                return fail("http_status needs 0 or an HTTP status");
            httpStatus = static_cast<int>(n);
        }
        return true;
    }
    if (name == "huge_bytes") {
        // The upper limit, 2147483648, is one more than a signed 32-bit int holds, hence the
        // 64-bit field.
        if (!ParseInt(value, n) || n < 0 || n > (1ll << 31))
            return fail("huge_bytes needs a number up to 2^31");
        hugeBytes = n;
        return true;
    }
    if (name == "bad_length") {
        // Negative lengths are allowed on purpose of the range; 0 means no change to the frame.
        if (!ParseInt(value, n) || n < INT32_MIN || n > INT32_MAX)
            return fail("bad_length needs a 32-bit number");
        badLength = n;
        return true;
    }
    if (name == "answer") {
        // The loop ends at Huge, so a kind added after it is not found until this bound moves.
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
    if (name == "query_status" || name == "client_version_status" || name == "package_status" ||
        name == "error_status") {
        // Text that is no number leaves n at 0, which would pass for "off", so the parse result is
        // tested first.
        if (!ParseInt(value, n) || (n != 0 && (n < 100 || n > 599)))
            return fail(std::string(name) + " needs 0 or an HTTP status");
        if (name == "query_status") queryStatus = static_cast<int>(n);
        if (name == "client_version_status") clientVersionStatus = static_cast<int>(n);
        if (name == "package_status") packageStatus = static_cast<int>(n);
        if (name == "error_status") errorStatus = static_cast<int>(n);
        return true;
    }
    if (name == "throttle_bps" || name == "cut_after") {
        if (!ParseInt(value, n) || n < 0)
            return fail(std::string(name) + " needs a number of bytes, 0 or more");
        if (name == "throttle_bps") throttleBps = n;
        if (name == "cut_after") cutAfter = n;
        return true;
    }
    if (name == "min_client") {
        // Off is -1 here because 0 is itself a version that can be reported.
        if (!ParseInt(value, n) || n < -1 || n > INT32_MAX)
            return fail("min_client needs -1 (off) or a client version");
        minClient = static_cast<int>(n);
        return true;
    }
    if (name == "list_when_current") {
        if (!ParseBool(value, b)) return fail("list_when_current needs 0 or 1");
        listWhenCurrent = b;
        return true;
    }
    if (name == "ignore_range") {
        if (!ParseBool(value, b)) return fail("ignore_range needs 0 or 1");
        ignoreRange = b;
        return true;
    }
    if (name == "md5") {
        if (PickName(kMd5Names, value, md5Kind)) return true;
        return fail("md5 is one of " + NameList(kMd5Names));
    }
    if (name == "update_answer") {
        if (PickName(kUpdateAnswerNames, value, updateAnswer)) return true;
        return fail("update_answer is one of " + NameList(kUpdateAnswerNames));
    }
    if (name == "signature") {
        if (PickName(kSignatureNames, value, signature)) return true;
        return fail("signature is one of " + NameList(kSignatureNames));
    }
    // "a/b", "." and ".." are refused, while a name such as "a..b" passes. Whether the file exists
    // is not checked here.
    if (name == "swap_package") {
        // A plain file name of the content directory, or empty (off).
        if (value.find('/') != std::string_view::npos ||
            value.find('\\') != std::string_view::npos || value == "." || value == "..")
            return fail("swap_package needs a plain file name of the content directory");
        // Assigning a string is not atomic, so it shares this lock with SwapPackage() and Reset().
        std::lock_guard lock(swapMutex_);
        swapPackage_ = std::string(value);
        return true;
    }
    if (name == "client_version_answer") {
        if (PickName(kClientVersionNames, value, clientVersionAnswer)) return true;
        return fail("client_version_answer is one of " + NameList(kClientVersionNames));
    }
    return fail("unknown switch \"" + std::string(name) + "\"");
}

// These values repeat the member initializers in the header; a default changed in one place must
// be changed in the other.
void DevFaults::Reset() {
    delayMs = 0;
    holdMs = 0;
    httpStatus = 0;
    answerKind = static_cast<int>(AnswerKind::Normal);
    hugeBytes = 100ll * 1024 * 1024;
    splitFrames = false;
    closeMidFrame = false;
    badLength = 0;
    throttleBps = 0;
    cutAfter = 0;
    ignoreRange = false;
    listWhenCurrent = false;
    md5Kind = static_cast<int>(Md5Kind::Normal);
    queryStatus = 0;
    clientVersionStatus = 0;
    packageStatus = 0;
    minClient = -1;
    updateAnswer = static_cast<int>(UpdateAnswerKind::Normal);
    clientVersionAnswer = static_cast<int>(ClientVersionKind::Normal);
    errorStatus = 0;
    signature = static_cast<int>(SignatureKind::Normal);
    // Taken only for the file name; the atomics above are stored without it.
    std::lock_guard lock(swapMutex_);
    swapPackage_.clear();
}

// Returns a copy made under the lock, so a later Apply cannot change the text a caller is using.
std::string DevFaults::SwapPackage() const {
    std::lock_guard lock(swapMutex_);
    return swapPackage_;
}

// The keys are the names Apply accepts. Each value is loaded on its own, so a change made
// meanwhile may show only in part.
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
    j["throttle_bps"] = throttleBps.load();
    j["cut_after"] = cutAfter.load();
    j["ignore_range"] = ignoreRange.load();
    j["list_when_current"] = listWhenCurrent.load();
    j["md5"] = NameOf(kMd5Names, md5Kind.load());
    j["query_status"] = queryStatus.load();
    j["client_version_status"] = clientVersionStatus.load();
    j["package_status"] = packageStatus.load();
    j["min_client"] = minClient.load();
    j["update_answer"] = NameOf(kUpdateAnswerNames, updateAnswer.load());
    j["client_version_answer"] = NameOf(kClientVersionNames, clientVersionAnswer.load());
    j["error_status"] = errorStatus.load();
    j["signature"] = NameOf(kSignatureNames, signature.load());
    // SwapPackage() takes swapMutex_ itself, so this method must not hold it here.
    j["swap_package"] = SwapPackage();
    return base::DumpJson(j);
}

}  // namespace devserver
