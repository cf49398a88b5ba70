/*
 * Sends one error record as a JSON POST and sorts the result into an Outcome. Init or InitKept
 * fills the poster, its owner sets `client`, and PostErrorLog starts a coroutine that checks
 * client and URL, sends, and waits until the HTTP callback has filled a shared Exchange. Each way
 * out sets `outcome` first and isDone last, because the owner polls isDone and then reads the
 * outcome.
 */
#include "diagnostics/crash_log_poster.h"

#include <chrono>
#include <utility>

#include "base/http_client.h"
#include "diagnostics/crash_logger.h"
#include "engine/log.h"

namespace shell {
namespace {

// The HTTP client reports through a callback; the routine waits on this.
struct Exchange {
    bool done = false;
    base::HttpResult result;
    bool KeepWaiting() const { return !done; }
};

// The dots come on top of the limit: 1024 bytes are logged whole, 1025 bytes become 1024 plus
// "...".
std::string Shortened(const std::string& text) {
    if (text.size() <= CrashLogPoster::kLoggedAnswerBytes) return text;
    return text.substr(0, CrashLogPoster::kLoggedAnswerBytes) + "...";
}

}  // namespace

void CrashLogPoster::Init(const std::string& serverUrl, const std::string& info) {
    server = serverUrl;
    errorInfo = info;
    keptBody.reset();
}

void CrashLogPoster::InitKept(const std::string& serverUrl, base::Json body) {
    server = serverUrl;
    // Copied out before the move below empties `body`; once keptBody is set, Body() no longer
    // reads errorInfo.
    errorInfo = body.contains("error") && body["error"].is_string()
                    ? body["error"].get<std::string>()
                    : std::string();
    keptBody = std::move(body);
}

// Identity is read at the call, not when the error was captured, so a queued record carries the
// user ID set when its upload starts.
base::Json CrashLogPoster::BuildBody(const std::string& info) {
    base::Json body = base::Json::object();
    body["game"] = CrashLogger::sBundleID;
    body["version"] = CrashLogger::sVersion;
    body["error"] = info;
    body["server"] = CrashLogger::sServerID;
    body["userid"] = CrashLogger::sUserID;
    return body;
}

base::Json CrashLogPoster::Body() const {
    return keptBody ? *keptBody : BuildBody(errorInfo);
}

engine::Routine CrashLogPoster::PostErrorLog() {
    return Run(shared_from_this());
}

// Static, with the pointer taken by value: the coroutine frame owns a share of the poster, which
// keeps it alive across the wait even if the logger lets go of it.
engine::Routine CrashLogPoster::Run(std::shared_ptr<CrashLogPoster> self) {
    if (!self->client) {
        engine::Log::Info("crash log post error:no HTTP client to send with");
        self->outcome = Outcome::Failed;
        self->isDone = true;
        co_return;
    }
    if (!base::IsHttpUrl(self->server)) {
        // Said once at start (CrashLogger::LoadSettings); kept as for an endpoint that is down.
        engine::Log::Info("crash log post error:not an http(s) URL: " + self->server);
        self->outcome = Outcome::Failed;
        self->isDone = true;
        co_return;
    }
    base::HttpRequest request;
    request.method = base::HttpMethod::Post;
    request.url = self->server;
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    request.body = base::DumpJson(self->Body());
    request.timeout = std::chrono::milliseconds(kTimeoutMs);
    request.connectTimeout = std::chrono::milliseconds(kTimeoutMs);

    // Owned by both the routine and the callback, so a late callback still has somewhere to write
    // after the routine is gone.
    auto exchange = std::make_shared<Exchange>();
    self->client->Send(std::move(request),
                       [exchange](base::HttpClient::RequestId, const base::HttpResult& result) {
                           exchange->result = result;
                           exchange->done = true;
                       });
    co_await exchange;

    const base::HttpResult& result = exchange->result;
    if (result.state == base::HttpRequestState::Finished && result.response) {
        // By status: 204 is Sent, 404 is Rejected, and 503 or a 302 that reaches this point is
        // Failed, which makes the logger keep the record.
        const int status = result.response->statusCode;
        if (status >= 200 && status < 300) {
            self->outcome = Outcome::Sent;
            engine::Log::Info("crash log post ok:" + Shortened(result.response->body));
        } else {
            // A server that answers with an error has not kept the record.
            self->outcome = status >= 400 && status < 500 ? Outcome::Rejected : Outcome::Failed;
            engine::Log::Info("crash log post error:HTTP " + std::to_string(status) + " " +
                              Shortened(result.response->body));
        }
    } else {
        self->outcome = Outcome::Failed;
        engine::Log::Info("crash log post error:" +
                          (result.errorMessage.empty()
                               ? std::string(base::HttpRequestStateName(result.state))
                               : result.errorMessage));
    }
    self->isDone = true;
}

}  // namespace shell
