/*
 * Runs one GET whose outcome is stored by a completion callback and then read through the
 * accessors. The constructor sends the request, KeepWaiting drives the client until the callback
 * has set done_, and the remaining methods interpret result_. Callers should poll until
 * KeepWaiting returns false before they judge the outcome.
 */
#include "update/version_request.h"

#include "net/http/frame_wait.h"
#include "net/http/http_text.h"

namespace shell {

std::shared_ptr<VersionRequest> VersionRequest::Get(const std::string& url,
                                                    std::chrono::milliseconds timeout) {
    return std::make_shared<VersionRequest>(url, timeout);
}

namespace {

base::HttpClientSettings Settings() {
    base::HttpClientSettings settings;
    settings.maxResponseBytes = VersionRequest::kMaxAnswerBytes;
    return settings;
}

}  // namespace

VersionRequest::VersionRequest(const std::string& url, std::chrono::milliseconds timeout)
    : url_(url), client_(Settings()) {
    base::HttpRequest request;
    request.method = base::HttpMethod::Get;
    request.url = url;
    request.timeout = timeout;
    request.connectTimeout = timeout;
    // The callback writes through this, so the object must stay at its address; the deleted copy
    // operations keep it there.
    client_.Send(std::move(request),
                 [this](base::HttpClient::RequestId, const base::HttpResult& result) {
                     result_ = result;
                     done_ = true;
                 });
}

bool VersionRequest::KeepWaiting() const {
    if (!done_) WaitWithinFrame(client_, [this] { return done_; });
    // done_ is read again because the wait may have just completed the request, which then ends in
    // this same poll.
    return !done_;
}

bool VersionRequest::Failed() const {
    // Still running counts as not failed, so false alone does not mean success.
    if (!done_) return false;
    // Tested before the status is read, since a request that ended without a response has none to
    // dereference. A 404 fails on the next line, while a 302 passes.
    if (result_.state != base::HttpRequestState::Finished || !result_.response) return true;
    return result_.response->statusCode >= 400;
}

std::string VersionRequest::ErrorText() const {
    if (!Failed()) return {};
    // A status failure gets a fixed prefix, so 404 gives "HTTP/1.1 404"; other failures use the
    // client's message, or the state's name when that is empty.
    if (result_.state == base::HttpRequestState::Finished && result_.response)
        return "HTTP/1.1 " + std::to_string(result_.response->statusCode);
    if (!result_.errorMessage.empty()) return result_.errorMessage;
    return std::string(base::HttpRequestStateName(result_.state));
}

int VersionRequest::ResponseCode() const {
    return result_.response ? result_.response->statusCode : 0;
}

std::optional<std::string> VersionRequest::Body() const {
    if (!result_.response) return std::nullopt;
    return HttpText::DecodeUtf8(result_.response->body);
}

// The pointer refers into result_, so it must not outlive this request. Error answers keep their
// body too.
const std::string* VersionRequest::RawBody() const {
    return result_.response ? &result_.response->body : nullptr;
}

std::optional<std::string> VersionRequest::Header(std::string_view name) const {
    if (!result_.response) return std::nullopt;
    return result_.response->GetHeader(name);
}

}  // namespace shell
