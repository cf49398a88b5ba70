/*
 * Runs HTTP requests through libcurl in two separate ways that share helpers for headers, options
 * and error reports. In the asynchronous client, Send files a Transfer in active_, Poll drives
 * curl and moves ended transfers to done_, and their callbacks run as the last step of Poll; Abort
 * and early failures also go through done_. No lock guards that state, so calls on one client must
 * not overlap on different threads. GetRange uses none of it: a local RangeTransfer holds
 * everything, and its curl callbacks read the head, stream the body and decide when to stop.
 */
#include "base/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace base {

namespace {

// Must come before other curl calls. GetRange may make the first call on several threads at once;
// call_once lets one initialise while the others wait.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for negative values, which a plain
               // char above 0x7F can be.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's text, so it must not outlive it. CR and LF are cut only
// at the end, where curl leaves a header's line ending.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// One header line from curl: a status line starts a new header block (redirects, 100 Continue),
// anything else with a colon is a field.
void AddHeaderLine(HttpHeaders& headers, std::string_view line) {
    if (line.rfind("HTTP/", 0) == 0) {
        // Only the last answer's fields survive, so after a redirect a lookup cannot find a
        // Content-Length that belonged to the redirect itself.
        headers.clear();
        return;
    }
    // The blank line that closes a header block has no colon and is dropped here. Only the first
    // colon splits, so "Date: 10:20" becomes "Date" and "10:20".
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                         std::string(Trim(line.substr(colon + 1))));
}

// A CR or LF would start a new line in the request, a NUL would cut the line short at c_str() in
// Add, and a colon in the name would move the split between name and value.
bool ValidHeader(const std::string& name, const std::string& value) {
    auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    return !name.empty() && name.find(':') == std::string::npos &&
           std::none_of(name.begin(), name.end(), bad) &&
           std::none_of(value.begin(), value.end(), bad);
}

// A curl header list built from our headers; fails on a header that could inject lines.
struct HeaderList {
    // Owned here. curl does not copy the list, so it has to outlive the transfer that uses it.
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) {
        // A failed append returns null and leaves the old list intact, so the head is replaced
        // only on success; overwriting it would leak the earlier entries.
        if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    }
    // On false the list may already hold the headers before the bad one; both callers then give up
    // the request.
    bool AddAll(const HttpHeaders& headers) {
        for (const auto& [name, value] : headers) {
            if (!ValidHeader(name, value)) return false;
            // "Name;" is curl's way to send a header with an empty value ("Name:" would drop it).
            Add(value.empty() ? name + ";" : name + ": " + value);
        }
        return true;
    }
};

bool HasHeader(const HttpHeaders& headers, std::string_view name) {
    return FindHeader(headers, name).has_value();
}

void SetCommonOptions(CURL* easy, const std::string& url, std::chrono::milliseconds connectTimeout,
                      char* errorBuffer, const std::string& userAgent) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals, which are process-wide and do not mix with transfers on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    // curl keeps this pointer instead of copying the buffer, so the buffer must live as long as
    // the handle can write to it.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    // An empty buffer after a failure means curl left no detailed text; the error paths then fall
    // back to curl_easy_strerror.
    errorBuffer[0] = '\0';
}

// For https the connection counts only once the TLS handshake is done. If TCP connects after 40 ms
// but the handshake hangs, the handshake time is still 0 and the result is false.
bool IsConnected(CURL* easy, const std::string& url) {
    curl_off_t t = 0;
    bool tls = url.size() >= 8 && EqualsNoCase(std::string_view(url).substr(0, 8), "https://");
    curl_easy_getinfo(easy, tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &t);
    return t > 0;
}

// Message and socket error of a failed transfer.
void DescribeFailure(CURL* easy, CURLcode code, const char* errorBuffer, std::string& message,
                     std::optional<SocketError>& socketError) {
    // Prefers curl's detailed text for this transfer over the generic text for the code.
    message = (errorBuffer && errorBuffer[0]) ? errorBuffer : curl_easy_strerror(code);
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            socketError = SocketError::HostNotFound;
            break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            // An errno of 0 means curl recorded no system error, so only the general SocketError
            // value can be given.
            socketError = osErrno != 0 ? SocketErrorFromErrno(static_cast<int>(osErrno))
                                       : SocketError::SocketError;
            break;
        // Other failures, such as a rejected certificate, are not socket errors and leave
        // socketError unset.
        default:
            break;
    }
}

std::string TooLargeMessage(std::size_t cap) {
    return "Response larger than the limit of " + std::to_string(cap) + " bytes";
}

// Accepts only a whole decimal number that fits 64 bits. "12a", "-1", "*", empty text and
// overflowing values all give none, so a malformed header field reads as absent.
std::optional<std::uint64_t> ParseU64(std::string_view s) {
    s = Trim(s);
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    // Without CURLU_GUESS_SCHEME: "host/path" is not taken for http.
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    // curl_url_get allocates each part it returns, so every successful call below is paired with
    // curl_free.
    char* part = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        ok = EqualsNoCase(part, "http") || EqualsNoCase(part, "https");
        curl_free(part);
        part = nullptr;
    } else {
        ok = false;
    }
    if (ok && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        ok = part[0] != '\0';
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(parsed);
    return ok;
}

std::string_view HttpRequestStateName(HttpRequestState state) {
    switch (state) {
        case HttpRequestState::Initial:
            return "Initial";
        case HttpRequestState::Queued:
            return "Queued";
        case HttpRequestState::Processing:
            return "Processing";
        case HttpRequestState::Finished:
            return "Finished";
        case HttpRequestState::Error:
            return "Error";
        case HttpRequestState::Aborted:
            return "Aborted";
        case HttpRequestState::ConnectionTimedOut:
            return "ConnectionTimedOut";
        case HttpRequestState::TimedOut:
            return "TimedOut";
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn
    // when a new state lacks a name.
    return "Unknown";
}

std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [n, v] : headers) {
        if (EqualsNoCase(n, name)) return v;
    }
    return std::nullopt;
}

// ---- Asynchronous client ----

struct HttpClient::Transfer {
    RequestId id = 0;
    // Kept for the whole transfer because curl reads a POST body straight from this string instead
    // of copying it.
    HttpRequest request;
    Callback callback;
    CURL* easy = nullptr;
    HeaderList headers;
    HttpResponse response;
    std::size_t cap = 0;
    // Tells a write refused by OnWrite from other write errors, since curl reports both with the
    // same code.
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Runs before the members are destroyed, so the curl handle is gone before the header list,
    // body and error buffer it points to.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        // The piece that would cross the cap is refused whole: with a cap of 100 and 90 bytes
        // stored, a piece of 20 ends the transfer and the body stays at 90. A body of exactly the
        // cap still passes.
        if (t->response.body.size() + n > t->cap) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        t->response.body.append(data, n);
        return n;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        AddHeaderLine(t->response.headers, std::string_view(data, n));
        return n;
    }
};

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::~HttpClient() {
    // Each easy handle has to leave the multi handle before it is cleaned up, and the multi handle
    // goes last. Transfers in done_ are no longer attached to it.
    for (auto& [id, t] : active_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    active_.clear();
    done_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback callback) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->request = std::move(request);
    t->callback = std::move(callback);
    t->cap = settings_.maxResponseBytes;
    // Copied now because t is moved into active_ or done_ before the id is returned.
    RequestId id = t->id;

    // Early failures are queued like any other result, so the caller still gets an id, and the
    // callback never runs inside Send but from a later Poll.
    auto fail = [&](std::string message) {
        HttpResult r;
        r.state = HttpRequestState::Error;
        r.errorMessage = std::move(message);
        done_.emplace_back(std::move(t), std::move(r));
        return id;
    };

    // Stays valid after t is moved: only the unique_ptr changes hands, while the Transfer keeps
    // its heap address. The raw pointers given to curl below rely on the same thing.
    const HttpRequest& req = t->request;
    if (req.url.empty()) return fail("Empty URL");
    if (!t->headers.AddAll(req.headers)) return fail("Invalid header in request");
    t->easy = curl_easy_init();
    if (!t->easy) return fail("curl_easy_init failed");
    CURL* easy = t->easy;

    SetCommonOptions(easy, req.url, req.connectTimeout, t->errorBuffer, settings_.userAgent);
    // Covers the whole request, connecting included; curl takes 0 as no limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Rejects an announced oversized answer before any of it is read; the write callback
    // catches the ones that do not announce their length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    // Lets Poll get from a finished curl handle back to its Transfer, and so to its id in active_.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    if (req.method == HttpMethod::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(req.body.size()));
        // No "Expect: 100-continue" round trip, and no form content type the caller did not ask
        // for.
        t->headers.Add("Expect:");
        if (!HasHeader(req.headers, "Content-Type")) t->headers.Add("Content-Type:");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // Set after the last Add, because the list head is null until the first entry is appended.
    if (t->headers.list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers.list);

    // This only registers the transfer; its data moves when Poll calls curl_multi_perform.
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK)
        return fail("curl_multi_add_handle failed");
    active_.emplace(id, std::move(t));
    return id;
}

// Moves the transfer from active_ to done_ so that its callback still runs once. A callback that
// aborts its own id gets false, as that id has already left active_.
bool HttpClient::Abort(RequestId id) {
    auto it = active_.find(id);
    if (it == active_.end()) return false;
    // Taken out before the erase, which would otherwise destroy the Transfer while its handle is
    // still attached to multi_.
    std::unique_ptr<Transfer> t = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    HttpResult r;
    r.state = HttpRequestState::Aborted;
    r.errorMessage = "Aborted";
    done_.emplace_back(std::move(t), std::move(r));
    return true;
}

void HttpClient::AbortAll() {
    // The ids are copied first because Abort erases from active_, which would invalidate the
    // iterator of a loop over it.
    std::vector<RequestId> ids;
    for (const auto& [id, t] : active_) ids.push_back(id);
    for (RequestId id : ids) Abort(id);
}

std::size_t HttpClient::PendingCount() const {
    // Includes ended requests whose callbacks have not started. During Poll, those in the batch
    // being delivered are no longer counted.
    return active_.size() + done_.size();
}

void HttpClient::Finish(std::unique_ptr<Transfer> t, HttpResult result) {
    done_.emplace_back(std::move(t), std::move(result));
}

std::size_t HttpClient::Poll(std::chrono::milliseconds wait) {
    auto* multi = static_cast<CURLM*>(multi_);
    // Waits only if something is in flight and nothing is ready, so results left by Abort or a
    // failed Send are delivered without delay.
    if (wait.count() > 0 && done_.empty() && !active_.empty()) {
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    if (!active_.empty()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Read before curl_multi_remove_handle, after which the message's data may no longer
            // be used.
            CURLcode code = msg->data.result;
            auto it = raw ? active_.find(raw->id) : active_.end();
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            active_.erase(it);
            curl_multi_remove_handle(multi, t->easy);

            HttpResult r;
            // Means the exchange completed, not that the server agreed: a 404 also ends as
            // Finished, with its status code and body.
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                t->response.statusCode = static_cast<int>(status);
                r.state = HttpRequestState::Finished;
                r.response = std::move(t->response);
            } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                r.state = HttpRequestState::Error;
                // Covers both ways of exceeding the cap: a length announced up front, and a body
                // that grew past it in OnWrite.
                r.errorMessage = TooLargeMessage(t->cap);
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                // curl has one code for both limits. With 20000 ms to connect and 60000 ms in all,
                // a timeout before connecting is ConnectionTimedOut; with 60000 and 30000 the
                // total limit ran out first, so it is TimedOut.
                bool connectPhase = !IsConnected(t->easy, t->request.url) &&
                                    t->request.connectTimeout < t->request.timeout;
                r.state = connectPhase ? HttpRequestState::ConnectionTimedOut
                                       : HttpRequestState::TimedOut;
                r.errorMessage = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
            } else {
                r.state = HttpRequestState::Error;
                DescribeFailure(t->easy, code, t->errorBuffer, r.errorMessage, r.socketError);
            }
            Finish(std::move(t), std::move(r));
        }
    }

    // Callbacks may start or abort requests; those land in done_ again and wait for the next
    // Poll. If a callback throws, the ones not yet called stay queued.
    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResult>> batch;
    // Leaves done_ empty, so Send and Abort calls from callbacks append there without disturbing
    // the vector this loop walks.
    batch.swap(done_);
    std::size_t delivered = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // Moved out so that the Transfer is freed at the end of its own turn, not after the whole
        // batch.
        auto entry = std::move(batch[i]);
        ++delivered;
        try {
            if (entry.first->callback) entry.first->callback(entry.first->id, entry.second);
        } catch (...) {
            // If the callback at index 1 of 5 throws, entries 2 to 4 go back ahead of whatever
            // callbacks have queued meanwhile. Entry 1 is not put back, so its callback cannot run
            // twice.
            done_.insert(
                done_.begin(),
                std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                std::make_move_iterator(batch.end()));
            throw;
        }
    }
    // Counts callbacks' turns in this call, including requests that were aborted or had failed in
    // Send earlier.
    return delivered;
}

// ---- Blocking ranged GET ----

namespace {

constexpr std::size_t kErrorBodyLimit = 64 * 1024;

struct RangeTransfer {
    // These point to GetRange's own arguments, which stay valid because that call blocks until the
    // transfer is over.
    const HttpClient::RangeRequest* request = nullptr;
    const HttpClient::HeadCallback* onHead = nullptr;
    const HttpClient::ChunkCallback* onChunk = nullptr;
    CURL* easy = nullptr;
    HttpClient::RangeResult result;
    bool headDone = false;
    // Body bytes still to be dropped before the first chunk, when the server sent the resource
    // from its start.
    std::uint64_t toSkip = 0;
    bool stopped = false;  // a callback or the cancel flag ended it
    bool idleTimeout = false;
    bool tooSlow = false;
    // An exception must not pass through curl's C code, so the callbacks store it here and
    // GetRange rethrows it once curl has returned.
    std::exception_ptr error;
    // Starts at construction, so time spent connecting and waiting for the first header counts as
    // idle time too.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    // Body bytes received so far, sampled (time, count) for the low-speed check; the first
    // sample is the start of the transfer.
    std::uint64_t bodyBytes = 0;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> speedSamples{
        {std::chrono::steady_clock::now(), 0}};

    // True once a whole low-speed window has passed with fewer bytes than the limit allows.
    bool TooSlow() {
        using Clock = std::chrono::steady_clock;
        const auto window = request->lowSpeedTime;
        if (request->lowSpeedLimit == 0 || window.count() <= 0) return false;
        const Clock::time_point now = Clock::now();
        // At most one sample per tenth of the window keeps the list short on fast transfers.
        if (now - speedSamples.back().first >= window / 10)
            speedSamples.emplace_back(now, bodyBytes);
        // The base is the newest sample that is still a whole window old.
        while (speedSamples.size() >= 2 && now - speedSamples[1].first >= window)
            speedSamples.pop_front();
        const auto& [since, bytesThen] = speedSamples.front();
        // Until a whole window has been observed there is no verdict, which spares a slow start.
        if (now - since < window) return false;
        const double seconds = std::chrono::duration<double>(now - since).count();
        // With a limit of 1000 bytes a second and a window of 10 s, a base sample 10.5 s old
        // requires 10500 bytes since then; 9000 is too slow. Using the real elapsed time keeps the
        // test fair when the sample is older than the window.
        return static_cast<double>(bodyBytes - bytesThen) <
               static_cast<double>(request->lowSpeedLimit) * seconds;
    }

    bool Cancelled() const {
        return request->cancel && request->cancel->load(std::memory_order_relaxed);
    }

    // Decides what the body means once the final answer's head is known; false = stop.
    bool CompleteHead() {
        // Runs its work once, either at the first body piece or, for an empty body, from GetRange.
        if (headDone) return true;
        headDone = true;
        HttpClient::RangeHead& h = result.head;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        h.statusCode = static_cast<int>(status);
        if (auto v = FindHeader(h.headers, "Content-Length")) h.contentLength = ParseU64(*v);
        if (auto v = FindHeader(h.headers, "Content-Range")) {
            std::string_view cr = Trim(*v);
            if (cr.rfind("bytes ", 0) == 0) {
                cr.remove_prefix(6);
                auto slash = cr.find('/');
                if (slash != std::string_view::npos) {
                    std::string_view span = cr.substr(0, slash);
                    h.rangeTotal = ParseU64(cr.substr(slash + 1));
                    auto dash = span.find('-');
                    if (dash != std::string_view::npos) {
                        h.rangeFirst = ParseU64(span.substr(0, dash));
                        h.rangeLast = ParseU64(span.substr(dash + 1));
                    }
                }
            }
        }
        const std::uint64_t offset = request->offset;
        if (h.statusCode == 206) {
            // Without a readable Content-Range the answer is taken to start at the offset that was
            // asked for.
            h.bodyOffset = h.rangeFirst.value_or(offset);
        } else if (h.statusCode == 200 && offset > 0) {
            h.rangeIgnored = true;
            if (request->skipIgnoredRange) {
                // For offset 500 the first 500 body bytes are dropped and chunks start at 500.
                // Without skipping, bodyOffset stays 0 and the caller receives the resource from
                // its beginning.
                toSkip = offset;
                h.bodyOffset = offset;
            }
        }
        if (onHead && *onHead) {
            try {
                if (!(*onHead)(h)) stopped = true;
            } catch (...) {
                error = std::current_exception();
                stopped = true;
            }
        }
        return !stopped;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<RangeTransfer*>(user);
        std::size_t n = size * count;
        t->lastActivity = std::chrono::steady_clock::now();
        AddHeaderLine(t->result.head.headers, std::string_view(data, n));
        return n;
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<RangeTransfer*>(user);
        std::size_t n = size * count;
        t->lastActivity = std::chrono::steady_clock::now();
        // Counts everything received, including skipped bytes and error bodies, because it
        // measures the connection's speed; bytesDelivered counts only what reached the chunk
        // callback.
        t->bodyBytes += n;
        // The head must be settled before any byte is used, as it decides whether the bytes are an
        // error body, skipped or delivered.
        if (!t->CompleteHead() || t->Cancelled()) {
            t->stopped = true;
            return 0;
        }
        if (!t->result.head.IsSuccess()) {
            // With 60 KiB stored, a piece of 16 KiB adds only its first 4 KiB. The full n is still
            // returned, so the transfer runs on to its end instead of failing.
            std::size_t room =
                kErrorBodyLimit - std::min(kErrorBodyLimit, t->result.errorBody.size());
            t->result.errorBody.append(data, std::min(room, n));
            return n;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        std::size_t len = n;
        if (t->toSkip > 0) {
            // With 500 bytes to skip, a piece of 300 is dropped whole; from the next 300, 200 are
            // dropped and 100 delivered.
            std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(t->toSkip, len));
            t->toSkip -= skip;
            bytes += skip;
            len -= skip;
        }
        if (len == 0) return n;
        bool more = false;
        try {
            more = (*t->onChunk)(bytes, len);
        } catch (...) {
            // more is still false here, so the code below ends the transfer.
            t->error = std::current_exception();
        }
        t->result.bytesDelivered += len;
        if (!more) {
            t->stopped = true;
            return 0;
        }
        return n;
    }

    // curl calls this even while no data arrives, so cancelling and both time checks work on a
    // silent connection. A nonzero return ends the transfer, and the flag set beside it tells
    // GetRange why.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<RangeTransfer*>(user);
        if (t->Cancelled()) {
            t->stopped = true;
            return 1;
        }
        if (std::chrono::steady_clock::now() - t->lastActivity > t->request->readTimeout) {
            t->idleTimeout = true;
            return 1;
        }
        if (t->TooSlow()) {
            t->tooSlow = true;
            return 1;
        }
        return 0;
    }
};

}  // namespace

HttpClient::RangeResult HttpClient::GetRange(const RangeRequest& request,
                                             const HeadCallback& onHead,
                                             const ChunkCallback& onChunk) {
    GlobalInit();
    RangeTransfer t;
    t.request = &request;
    t.onHead = &onHead;
    t.onChunk = &onChunk;
    HeaderList headers;
    // Declared before the curl handle, as are t and headers, so the handle is destroyed first and
    // never points to something already gone.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Unlike in Send, a failure here goes straight back to the caller, without either callback
    // being called.
    auto fail = [&](std::string message) {
        t.result.state = HttpRequestState::Error;
        t.result.errorMessage = std::move(message);
        return std::move(t.result);
    };
    if (!onChunk) return fail("No chunk callback");
    if (request.url.empty()) return fail("Empty URL");
    if (!headers.AddAll(request.headers)) return fail("Invalid header in request");

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return fail("curl_easy_init failed");
    t.easy = easy.get();
    // No total time limit is set, so a large download may take as long as it needs; OnProgress
    // stops one that stalls or crawls.
    SetCommonOptions(t.easy, request.url, request.connectTimeout, errorBuffer, "brakmor");
    curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 10L);
    std::string range;
    if (request.offset > 0) {
        // An open end asks for everything from the offset on: "500-" starts at byte 500.
        range = std::to_string(request.offset) + "-";
        curl_easy_setopt(t.easy, CURLOPT_RANGE, range.c_str());
    }
    if (headers.list) curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &RangeTransfer::OnWrite);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, &RangeTransfer::OnHeader);
    curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
    // Progress calls are off by default; without this line OnProgress would never run.
    curl_easy_setopt(t.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.easy, CURLOPT_XFERINFOFUNCTION, &RangeTransfer::OnProgress);
    curl_easy_setopt(t.easy, CURLOPT_XFERINFODATA, &t);

    CURLcode code = curl_easy_perform(t.easy);
    // Checked before the result code, because curl sees a callback's exception only as a failed
    // write.
    if (t.error) std::rethrow_exception(t.error);

    RangeResult& r = t.result;
    if (code == CURLE_OK) {
        t.CompleteHead();  // an empty body never reached the write callback
        if (t.error) std::rethrow_exception(t.error);
        // With an empty body, a head callback that says stop comes too late to fail the transfer,
        // so curl reports success and only the flag shows the abort.
        r.state = t.stopped ? HttpRequestState::Aborted : HttpRequestState::Finished;
    } else if (t.idleTimeout) {
        // The flags are tested before curl's code, which for a transfer stopped by a callback says
        // only that a callback or write ended it.
        r.state = HttpRequestState::TimedOut;
        r.errorMessage =
            "No data received for " + std::to_string(request.readTimeout.count()) + " ms";
    } else if (t.tooSlow) {
        r.state = HttpRequestState::TimedOut;
        r.lowSpeed = true;
        r.errorMessage = "Less than " + std::to_string(request.lowSpeedLimit) +
                         " bytes a second over " + std::to_string(request.lowSpeedTime.count()) +
                         " ms";
    } else if (t.stopped) {
        r.state = HttpRequestState::Aborted;
        r.errorMessage = "Aborted";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.state = IsConnected(t.easy, request.url) ? HttpRequestState::TimedOut
                                                   : HttpRequestState::ConnectionTimedOut;
        r.errorMessage = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else {
        r.state = HttpRequestState::Error;
        DescribeFailure(t.easy, code, errorBuffer, r.errorMessage, r.socketError);
    }
    // The result is a member of t, so without the move it would be copied, headers and error body
    // included.
    return std::move(t.result);
}

}  // namespace base
