/*
 * Sends one gateway request and reports how it ended. Load builds the request and hands the client
 * a callback that keeps the loader alive; OnComplete then sorts the outcome into timeout, error or
 * answer, tells the manager and updates the loader's state. The id in inFlight_ ties the two
 * together: 0 means no send is on the wire, and a completion with another id is dropped.
 * Foreground loaders also dispatch start and end events, and test mode logs both directions.
 */
#include "net/http/php_loader.h"

#include <stdexcept>
#include <utility>

#include "base/base64.h"
#include "base/text_clip.h"
#include "core/app_facade.h"
#include "core/host_config.h"
#include "core/manager_name.h"
#include "engine/log.h"
#include "net/http/http_manager.h"
#include "net/http/http_text.h"
#include "net/http/secret_mask.h"

#include "bridge/lua_state.h"

namespace shell {

int PhpLoader::_id = 0;

namespace {

constexpr const char* kStartEvent = "EVENT_START_PHP_REQ";
constexpr const char* kEndEvent = "EVENT_END_PHP_REQ";

// A body as the test-mode log shows it: through the scripts' "FormatJsonString" when they
// define one, then with secrets masked.
// How much of an answer the test mode logs.
constexpr std::size_t kLoggedAnswerBytes = 4096;

// Masking runs last, on whatever the script returned. A script that throws only costs a warning
// and the formatting, so logging does not break the request.
std::string ForLog(HttpManager& manager, const std::string& text) {
    std::string shown = text;
    if (bridge::LuaState* lua = manager.Lua()) {
        try {
            if (lua->HasFunction("FormatJsonString"))
                shown = lua->Call<std::string>("FormatJsonString", text);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("FormatJsonString failed: ") + e.what());
            shown = text;
        }
    }
    return SecretMask::MaskText(shown);
}

}  // namespace

// A null vo is replaced by an empty one, so requestVO can be used without a check after
// construction. Pids count up from 0.
PhpLoader::PhpLoader(std::shared_ptr<HttpReqeustVO> vo, bool isBackground, int timeOutDuration)
    : requestVO(vo ? std::move(vo) : std::make_shared<HttpReqeustVO>()),
      _pid(_id++),
      _isBackground(isBackground),
      _timeOutDuration(timeOutDuration) {}

PhpLoader::~PhpLoader() = default;

void PhpLoader::SetManager(HttpManager* manager) {
    manager_ = base::Handle<HttpManager>(manager);
}

// Looks the manager up in the registry only while no handle is held, and keeps what it found. The
// result can be null, so both callers test it.
HttpManager* PhpLoader::Manager() {
    if (!manager_) manager_ = AppFacade::Instance().GetManager<HttpManager>(ManagerName::HTTP);
    return manager_.Get();
}

void PhpLoader::Load() {
    HttpManager* manager = Manager();
    if (!manager) throw std::logic_error("PhpLoader.Load: there is no HttpManager");
    // Throws std::bad_weak_ptr when no shared_ptr owns the loader, before any event is sent or
    // state is changed.
    std::shared_ptr<PhpLoader> self = shared_from_this();
    base::HttpClient& client = manager->Client();

    if (!_isBackground) manager->Dispatch(kStartEvent, {}, true);
    // Makes KeepWaiting() true again for a repeated load. _result is not cleared, so Current()
    // gives the earlier answer until a new one arrives.
    _isDone = false;

    auto request = std::make_shared<base::HttpRequest>();
    request->method = base::HttpMethod::Post;
    request->url = requestVO->url;
    if (!requestVO->data.empty()) {
        request->body = requestVO->data;
        request->headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        request->headers.emplace_back("Content-Length", std::to_string(request->body.size()));
    }
    // Zero or a negative duration selects the default of 20000 ms. The same limit serves for
    // connecting and for the whole request.
    const auto limit =
        std::chrono::milliseconds(_timeOutDuration > 0 ? _timeOutDuration : DefaultTimeOutDuration);
    request->timeout = limit;
    request->connectTimeout = limit;

    if (inFlight_ != 0) {
        // The earlier send's completion must not land on top of this one.
        const base::HttpClient::RequestId old = inFlight_;
        // Cleared before Abort, so a completion that Abort triggers at once is dropped: with old =
        // 7, the callback compares 0 with 7 and returns.
        inFlight_ = 0;
        client.Abort(old);
    }
    // Shared with the callback, so that OnComplete can log the body and pass the manager the
    // request as it was sent, even if requestVO changes meanwhile.
    std::shared_ptr<const base::HttpRequest> sent = request;
    inFlight_ = client.Send(
        *request, [self, sent](base::HttpClient::RequestId id, const base::HttpResult& result) {
            if (self->inFlight_ != id) return;  // superseded by a later Load
            // Cleared before OnComplete, so a Load called from the manager's handlers finds
            // nothing to abort.
            self->inFlight_ = 0;
            self->OnComplete(result, sent);
        });

    if (HttpManager::IsTestMode()) {
        const std::string body = ForLog(*manager, requestVO->data);
        std::string line =
            "[Request](url:" + SecretMask::MaskQuery(requestVO->url) + ") " + command + " " + body;
        if (!luaTraceback.empty()) line += "\n" + luaTraceback;
        engine::Log::Info(line);
    }
}

void PhpLoader::OnComplete(const base::HttpResult& result,
                           const std::shared_ptr<const base::HttpRequest>& request) {
    HttpManager* manager = Manager();
    if (!manager) return;
    std::shared_ptr<PhpLoader> self = shared_from_this();
    lastState_ = result.state;
    const bool testMode = HttpManager::IsTestMode();

    switch (result.state) {
        case base::HttpRequestState::ConnectionTimedOut:
        case base::HttpRequestState::TimedOut:
            error = TimeoutError;
            manager->HandlePhpTimeout(self);
            if (_isBackground) _isDone = true;
            break;
        case base::HttpRequestState::Error: {
            // A failure without message, answer or socket error is logged as "No Exception" with
            // status 999 and reported to the manager with code -3.
            error = result.errorMessage.empty() ? "No Exception" : result.errorMessage;
            const int status = result.response ? result.response->statusCode : NoResponseCode;
            engine::Log::Error(
                "[HTTP Error] responseCode = " + std::to_string(status) + " errorinfo = " + error +
                ", request = " + SecretMask::MaskText(request ? request->body : std::string()));
            const int code =
                result.socketError ? static_cast<int>(*result.socketError) : NonSocketFailureCode;
            std::shared_ptr<const base::HttpResponse> response;
            // The copy gives the manager an answer it can hold after this callback returns.
            if (result.response)
                response = std::make_shared<const base::HttpResponse>(*result.response);
            manager->HandlePhpError(self, request, std::move(response), code);
            if (_isBackground) _isDone = true;
            break;
        }
        case base::HttpRequestState::Finished: {
            const std::string body = result.response ? result.response->body : std::string();
            // A finished request without a response counts as an empty text, so _result becomes ""
            // and not none.
            std::string text = HttpText::UnEscapeURL(HttpText::DecodeUtf8(body));
            if (testMode) {
                std::string shown = text;
                if (requestVO->url != HostConfig::centerHost) {
                    // Game gateways answer in Base64; the log shows what it says.
                    auto decoded = base::Base64Decode(text);
                    if (decoded) shown = HttpText::DecodeUtf8(base::AsText(*decoded));
                }
                // The test mode is for reading answers, so it keeps more than a line's worth;
                // a huge answer still cannot flood the log.
                engine::Log::Info("[Response](url:" + SecretMask::MaskQuery(requestVO->url) + ") " +
                                  command + " " +
                                  base::ClipText(ForLog(*manager, shown), kLoggedAnswerBytes));
            }
            // The manager is told before _result and _isDone change, so during this call Current()
            // and isDone() still show the state before this answer.
            manager->HandlePhpFinished(self);
            _result = std::move(text);
            _isDone = true;
            break;
        }
        // Other states touch neither the error, the result nor the done flag; lastState_ alone
        // records them.
        default:
            break;
    }

    if (testMode && result.state != base::HttpRequestState::Finished)
        engine::Log::Info("[Response State]: " +
                          std::string(base::HttpRequestStateName(result.state)));
    // Sent last, so listeners see the loader's updated state.
    if (!_isBackground) manager->Dispatch(kEndEvent, {}, true);
}

}  // namespace shell
