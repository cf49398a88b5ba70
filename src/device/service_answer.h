#pragma once
// How a stand-in service of the phone answers one operation, as the device profile scripts it
// (docs/device-profile.md, "Services"): success with values, the player cancelling, a failure
// with a code and a message, or no answer at all; after a delay in frames or seconds.
//
//     "login": "cancel"
//     "login": { "outcome": "success", "idToken": "t-1", "delay": 0.5 }
//     "load":  [ { "outcome": "failure", "code": -1009 }, "success" ]   -- one per call
//
// A list is used one entry per call, in order; its last entry answers every later call.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace device {

enum class Outcome { Success, Cancel, Failure, None };

const char* OutcomeName(Outcome outcome);

struct ServiceAnswer {
    Outcome outcome = Outcome::Success;
    std::int64_t code = 0;
    std::string message;
    double delaySeconds = 0;  // frame clock seconds (virtual under --fixed-dt)
    std::int64_t delayFrames = 0;
    // A host message text sent as it stands instead of the one the service would build
    // (malformed answers, formats of other host versions).
    std::string text;
    bool hasText = false;
    // Every other member: the values the service answers with ("idToken", "revenue" ...).
    base::Json values = base::Json::object();

    bool Is(Outcome o) const { return outcome == o; }
    std::string Value(std::string_view key, std::string_view fallback) const;
    double Number(std::string_view key, double fallback) const;
    bool Flag(std::string_view key, bool fallback) const;
    // The journal's form: the outcome, code, message and values.
    base::Json ToJson() const;

    // Reads one answer; false, with the reason in `error`, on a wrong value.
    static bool Parse(const base::Json& json, ServiceAnswer& out, std::string& error);
};

// The answers of one operation, handed out one per call (thread-safe).
class AnswerScript {
  public:
    AnswerScript() = default;
    explicit AnswerScript(std::vector<ServiceAnswer> answers) : answers_(std::move(answers)) {}
    AnswerScript(const AnswerScript& other);
    AnswerScript& operator=(const AnswerScript& other);

    // The next answer; `fallback` when the profile scripts none.
    ServiceAnswer Next(const ServiceAnswer& fallback = {});
    // Replaces the script (tests and the scripts' own device controls).
    void Set(std::vector<ServiceAnswer> answers);
    bool Empty() const;

    // A list, one answer, or a shorthand text, as the profile holds it.
    static bool Parse(const base::Json& json, std::vector<ServiceAnswer>& out, std::string& error);

  private:
    mutable std::mutex mutex_;
    std::vector<ServiceAnswer> answers_;
    std::size_t next_ = 0;
};

}  // namespace device
