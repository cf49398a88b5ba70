#pragma once
// One GET of the version check (the client-version endpoint, the update query): a waitable that
// a routine awaits, driving its own HTTP client each time it is polled, so it needs no other
// component to move it on. Each poll waits for the answer in the frame's idle time
// (WaitWithinFrame), so on a fast network the check goes on in the frame that asked.
// Failed() is true for a network error or an HTTP error status.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/http_client.h"

namespace shell {

class VersionRequest {
  public:
    // The largest answer read: a client-version or update answer is a few kilobytes, so
    // anything near this is no answer of the kind, and the rest is not read.
    static constexpr std::size_t kMaxAnswerBytes = 1u << 20;

    // Starts the GET at once.
    static std::shared_ptr<VersionRequest> Get(const std::string& url,
                                               std::chrono::milliseconds timeout);

    explicit VersionRequest(const std::string& url, std::chrono::milliseconds timeout);
    VersionRequest(const VersionRequest&) = delete;
    VersionRequest& operator=(const VersionRequest&) = delete;

    // Moves the transfer on, waiting for the answer within the frame's idle time; true until it
    // has ended.
    bool KeepWaiting() const;

    const std::string& url() const { return url_; }
    bool IsDone() const { return done_; }
    // A network error, a time-out, or an answer with a status of 400 or more.
    bool Failed() const;
    // Why it failed ("" when it did not).
    std::string ErrorText() const;
    // The answer's status; 0 without an answer.
    int ResponseCode() const;
    // The answer's body decoded as UTF-8; none without an answer.
    std::optional<std::string> Body() const;
    // The answer's body as it came; nullptr without an answer.
    const std::string* RawBody() const;
    // A header of the answer (case-insensitive); none without an answer or such a header.
    std::optional<std::string> Header(std::string_view name) const;

  private:
    std::string url_;
    mutable base::HttpClient client_;
    mutable bool done_ = false;
    base::HttpResult result_;
};

}  // namespace shell
