#pragma once
// The development server's fault switches, shared by its services and changed at start-up
// (command line) or while running (the control endpoint). Every switch is a single atomic
// word, read by each request or frame as it is served, except the one file name
// (swap_package), which a lock guards.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace devserver {

// What the gateway sends instead of a proper answer.
enum class AnswerKind : int { Normal = 0, Garbage = 1, WrongShape = 2, BadUtf8 = 3, Huge = 4 };
// What the update query answers: proper, not JSON, one member missing, one bad package, or
// huge_bytes of text that is no JSON.
enum class UpdateAnswerKind : int {
    Normal = 0,
    Garbage,
    NoCurrent,
    NoResources,
    NoHost,
    NegativeSize,
    EscapingName,
    AbsoluteName,
    HugeGarbage
};
// What the client-version endpoint answers: proper, not JSON, without "MIN", "MIN" as text.
enum class ClientVersionKind : int { Normal = 0, Garbage, NoMin, MinAsText };
// The checksums the package list carries.
enum class Md5Kind : int { Normal = 0, Wrong, Upper };
// The signature of the update answer (with --sign-key): proper, none, one of other bytes, or
// a proper one of an answer changed after signing.
enum class SignatureKind : int { Normal = 0, Missing, Bad, Tampered };

struct DevFaults {
    // Milliseconds every HTTP answer and every TCP answer waits before it is sent.
    std::atomic<int> delayMs{0};
    // The gateway holds each request this long without answering (0 = off), so clients time out.
    std::atomic<int> holdMs{0};
    // Nonzero: the gateway answers with this HTTP status (the body is still an answer).
    std::atomic<int> httpStatus{0};
    std::atomic<int> answerKind{static_cast<int>(AnswerKind::Normal)};
    // Size of the AnswerKind::Huge and UpdateAnswerKind::HugeGarbage bodies.
    std::atomic<std::int64_t> hugeBytes{100ll * 1024 * 1024};
    // Every TCP frame written one byte per send call.
    std::atomic<bool> splitFrames{false};
    // The next TCP frame is cut in half and the connection closed.
    std::atomic<bool> closeMidFrame{false};
    // Nonzero: the next TCP frame goes out with this length instead of its own.
    std::atomic<std::int64_t> badLength{0};

    // --- update side ---
    // Package files are sent at most this many bytes per second (0 = unthrottled).
    std::atomic<std::int64_t> throttleBps{0};
    // Nonzero: every package answer closes its connection after this many body bytes.
    std::atomic<std::int64_t> cutAfter{0};
    // Package files answer a ranged request with 200 and the whole file.
    std::atomic<bool> ignoreRange{false};
    // The update query lists the packages to a client already at the current version too (as
    // a server does whose list is not filtered by version).
    std::atomic<bool> listWhenCurrent{false};
    std::atomic<int> md5Kind{static_cast<int>(Md5Kind::Normal)};
    // Nonzero: the update query, the client-version endpoint or the package files answer with
    // this HTTP status and a short text body.
    std::atomic<int> queryStatus{0};
    std::atomic<int> clientVersionStatus{0};
    std::atomic<int> packageStatus{0};
    // At least 0: the client-version endpoint's "MIN" instead of the content directory's.
    std::atomic<int> minClient{-1};
    std::atomic<int> updateAnswer{static_cast<int>(UpdateAnswerKind::Normal)};
    std::atomic<int> clientVersionAnswer{static_cast<int>(ClientVersionKind::Normal)};
    std::atomic<int> signature{static_cast<int>(SignatureKind::Normal)};

    // Non-empty: every package request is answered with this file of the content directory,
    // whatever file it asks for, while the list still announces the asked file's size and MD5.
    std::string SwapPackage() const;

    // --- error collection ---
    // Nonzero: the error-collection endpoint answers with this HTTP status (still recording).
    std::atomic<int> errorStatus{0};

    // Sets one switch by its control name ("delay_ms", "hold_ms", "http_status", "answer",
    // "huge_bytes", "split_frames", "close_mid_frame", "bad_length", "throttle_bps",
    // "cut_after", "ignore_range", "list_when_current", "md5", "query_status",
    // "client_version_status", "package_status", "min_client", "update_answer",
    // "client_version_answer", "error_status", "signature", "swap_package", "reset"). False,
    // with the reason in *error, for an unknown name or a bad value.
    bool Apply(std::string_view name, std::string_view value, std::string* error);
    void Reset();
    // The switches as a JSON object text.
    std::string Describe() const;

  private:
    mutable std::mutex swapMutex_;
    std::string swapPackage_;
};

}  // namespace devserver
