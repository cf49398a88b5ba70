#pragma once
// HTTP over libcurl. Two ways in:
//  - HttpClient: asynchronous GET/POST driven by Poll() from the frame step; every completion
//    callback runs inside Poll(), on the thread that calls it, so the main thread never races
//    with it. No threads are started.
//  - HttpClient::GetRange: a blocking ranged GET that streams the body in chunks to a callback,
//    for a worker thread; each call is self-contained and safe to run on any thread.
// https always verifies the peer's certificate and host name.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/socket.h"

namespace base {

enum class HttpMethod { Get, Post };

// A request's final state. Finished means an answer arrived, whatever its status code.
enum class HttpRequestState {
    Initial,
    Queued,
    Processing,
    Finished,
    Error,
    Aborted,
    ConnectionTimedOut,
    TimedOut
};

// "Finished", "Error", "Aborted", "ConnectionTimedOut", "TimedOut", ...
std::string_view HttpRequestStateName(HttpRequestState state);

// Whether the client can send to `url`: a whole http:// or https:// URL (the scheme written
// out, a host, nothing curl's parser refuses).
bool IsHttpUrl(const std::string& url);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Value of the first header named `name` (case-insensitive), or none.
std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;
    // Sent as is for POST (an empty body is sent as Content-Length: 0); ignored for GET.
    std::string body;
    // Time allowed to open the connection (and finish the TLS handshake).
    std::chrono::milliseconds connectTimeout{20000};
    // Time allowed for the whole request, connecting included.
    std::chrono::milliseconds timeout{60000};
    bool followRedirects = true;
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    std::string body;

    std::optional<std::string> GetHeader(std::string_view name) const {
        return FindHeader(headers, name);
    }
};

struct HttpResult {
    HttpRequestState state = HttpRequestState::Initial;
    // Present when state is Finished.
    std::optional<HttpResponse> response;
    // Why it did not finish (empty when it did).
    std::string errorMessage;
    // Set when the failure was a socket error (refused, reset, host not found, ...).
    std::optional<SocketError> socketError;
};

struct HttpClientSettings {
    // Answers longer than this fail with an error that says so, instead of filling memory.
    std::size_t maxResponseBytes = 64u * 1024u * 1024u;
    std::string userAgent = "brakmor";
};

class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(RequestId id, const HttpResult& result)>;

    explicit HttpClient(HttpClientSettings settings = {});
    // Drops every pending request without calling its callback.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request; its callback runs exactly once, from a later Poll(), unless the client
    // is destroyed first. Never 0.
    RequestId Send(HttpRequest request, Callback callback);
    // Stops a pending request; its callback then runs from the next Poll() with Aborted.
    // False when the id is not pending (unknown, or already completed).
    bool Abort(RequestId id);
    void AbortAll();

    // Moves every transfer on without blocking (or waits up to `wait` for network activity
    // first) and runs the callbacks of the requests that ended. Returns how many ended.
    // Callbacks may call Send and Abort.
    std::size_t Poll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    std::size_t PendingCount() const;
    const HttpClientSettings& Settings() const { return settings_; }

    // ---- Blocking ranged download ----

    struct RangeRequest {
        std::string url;
        // First byte wanted; 0 asks for the whole resource without a Range header.
        std::uint64_t offset = 0;
        // The transfer fails with TimedOut when no byte arrives for this long.
        std::chrono::milliseconds readTimeout{30000};
        // It also fails with TimedOut (and lowSpeed set) when fewer than lowSpeedLimit bytes a
        // second arrive on average over a whole lowSpeedTime, so a server that trickles a byte
        // now and then cannot hold it for ever. 0 switches the check off.
        std::uint64_t lowSpeedLimit = 0;
        std::chrono::milliseconds lowSpeedTime{0};
        std::chrono::milliseconds connectTimeout{20000};
        HttpHeaders headers;
        // When a server ignores the range and sends the whole resource (200 to a request with
        // an offset), skip its first `offset` bytes so the chunks still start at `offset`.
        bool skipIgnoredRange = true;
        // Checked while transferring (also while idle); setting it ends the transfer as Aborted.
        const std::atomic<bool>* cancel = nullptr;
    };

    struct RangeHead {
        int statusCode = 0;
        HttpHeaders headers;
        std::optional<std::uint64_t> contentLength;  // of this answer's body
        // Parsed "Content-Range: bytes first-last/total"; total unset for "*".
        std::optional<std::uint64_t> rangeFirst, rangeLast, rangeTotal;
        // Position in the resource of the first byte handed to the chunk callback.
        std::uint64_t bodyOffset = 0;
        // True when the server sent the whole resource instead of the asked range.
        bool rangeIgnored = false;
        bool IsSuccess() const { return statusCode >= 200 && statusCode < 300; }
    };

    struct RangeResult {
        // Finished (the body ended), Aborted (a callback said stop, or the cancel flag),
        // TimedOut (no data within readTimeout), ConnectionTimedOut, or Error.
        HttpRequestState state = HttpRequestState::Initial;
        RangeHead head;
        std::string errorMessage;
        std::optional<SocketError> socketError;
        // Bytes handed to the chunk callback.
        std::uint64_t bytesDelivered = 0;
        // The transfer ended (TimedOut) because it stayed below the low-speed limit.
        bool lowSpeed = false;
        // For a non-2xx answer the body is not streamed; its first 64 KiB are kept here.
        std::string errorBody;
    };

    // Called once when the answer's head is complete; return false to stop (result Aborted).
    using HeadCallback = std::function<bool(const RangeHead& head)>;
    // Called for every piece of a 2xx answer's body; return false to stop (result Aborted).
    using ChunkCallback = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    static RangeResult GetRange(const RangeRequest& request, const HeadCallback& onHead,
                                const ChunkCallback& onChunk);

    struct Transfer;  // one request in flight (http_client.cpp)

  private:
    void Finish(std::unique_ptr<Transfer> transfer, HttpResult result);

    HttpClientSettings settings_;
    void* multi_ = nullptr;  // CURLM*
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> active_;
    // Ended requests waiting for the next Poll to run their callbacks.
    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResult>> done_;
};

}  // namespace base
