/*
 * Takes gateway requests from Post to their final event. Post wraps each one in a PhpLoader and
 * queues it; RequestRoutine moves the oldest into sending_, loads it and waits until it is done
 * before touching the next. Polling the client in Update and LateUpdate moves transfers on, and
 * the HandlePhp methods turn a loader's outcome into events through Dispatch. sending_ is the one
 * slot shared by the routine and SendQueuedNow, and it being empty is what permits a send.
 */
#include "net/http/http_manager.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/event_def.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/script_host.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "net/http/command_envelope.h"

namespace shell {

namespace {

// Falls back to the client's built-in cap when there is no current app, the key is absent or its
// value isn't an integer. Those cases are silent; only an integer of 0 or below also logs a
// warning.
std::size_t ConfiguredMaxResponseBytes() {
    const std::size_t fallback = base::HttpClientSettings{}.maxResponseBytes;
    if (const engine::App* app = engine::App::Current()) {
        const base::Json& config = app->Package().Config();
        auto it = config.find(HttpManager::MaxResponseBytesSetting);
        if (it != config.end() && it->is_number_integer()) {
            const auto v = it->get<std::int64_t>();
            if (v > 0) return static_cast<std::size_t>(v);
            engine::Log::Warning("\"maxHttpResponseBytes\" must be positive; using the default");
        }
    }
    return fallback;
}

// Call this only from inside a catch block: it reads the exception in flight, and the bare throw
// below would end the program if there were none. Without a runtime the text goes to the log
// instead.
void Report(const std::string& where) {
    if (engine::Runtime* runtime = engine::Runtime::Current()) {
        runtime->ReportException(std::current_exception(), where);
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        engine::Log::Exception(where + ": " + e.what());
    } catch (...) {
        engine::Log::Exception(where + ": unknown exception");
    }
}

}  // namespace

HttpManager::HttpManager() = default;

HttpManager::~HttpManager() {
    // Pending completions hold their loaders; dropping the client drops them unrun.
    client_.reset();
}

// Client() may have run this already, so an existing client is kept along with its pending
// transfers.
void HttpManager::Awake() {
    if (!client_) {
        base::HttpClientSettings settings;
        settings.maxResponseBytes = ConfiguredMaxResponseBytes();
        client_ = std::make_unique<base::HttpClient>(settings);
    }
}

void HttpManager::Start() {
    StartRoutine(RequestRoutine());
}

void HttpManager::Update() {
    if (client_) client_->Poll();
}

void HttpManager::LateUpdate() {
    if (!client_) return;
    // A request the routine has just started needs a few transfer steps (connection, headers,
    // body) before it is on the wire; taking them now saves a frame on every round trip.
    for (int i = 0; i < 3 && client_->PendingCount() > 0; ++i) client_->Poll();
}

base::HttpClient& HttpManager::Client() {
    if (!client_) Awake();
    return *client_;
}

// In the test mode the text is split at the separator: "A**##**B**##**C" gives body "A" and trace
// "B", and "C" is dropped. With no separator the whole text is the body and the trace stays empty.
// Outside the test mode the text is sent unsplit.
std::shared_ptr<PhpLoader> HttpManager::Post(const std::string& url, const std::string& data,
                                             bool isBackground, int timeOutDuration) {
    std::string body = data;
    std::string trace;
    const bool testMode = IsTestMode();
    if (testMode) {
        const std::string_view sep = TraceSeparator;
        const std::size_t first = data.find(sep);
        if (first != std::string::npos) {
            body = data.substr(0, first);
            const std::size_t from = first + sep.size();
            const std::size_t second = data.find(sep, from);
            trace =
                data.substr(from, second == std::string::npos ? std::string::npos : second - from);
        }
    }
    auto loader = std::make_shared<PhpLoader>(std::make_shared<HttpReqeustVO>(url, body),
                                              isBackground, timeOutDuration);
    loader->SetManager(this);
    if (testMode) {
        loader->luaTraceback = trace;
        loader->command = CommandEnvelope::FirstCommandName(body);
    }
    _loaderQueue.push_back(loader);
    // Dispatched after queueing and without containment: an exception from a handler reaches
    // Post's caller, yet the loader is already queued and will still be sent.
    if (!isBackground) Dispatch(EventDef::EVENT_START_PHP_REQ, ScriptValue(loader->pid()));
    return loader;
}

engine::Routine HttpManager::RequestRoutine() {
    routineStarted_ = true;
    for (;;) {
        if (!sending_) {
            if (_loaderQueue.empty()) {
                // Gives the frame back while there is nothing to send; without it the loop would
                // spin forever.
                co_await engine::NextFrame{};
                continue;
            }
            SendNext();
        }
        // Checked once per frame; a loader sent by SendQueuedNow is waited on the same way.
        std::shared_ptr<PhpLoader> loader = sending_;
        // A loader that is already done isn't awaited, so the next one in the queue can go out in
        // the same pass.
        if (loader->KeepWaiting()) co_await loader;
        sending_.reset();
    }
}

// Needs an empty sending_ and a non-empty queue, which both callers check. The slot is filled
// before Load, so a Load that throws still occupies it.
void HttpManager::SendNext() {
    sending_ = std::move(_loaderQueue.front());
    _loaderQueue.pop_front();
    try {
        sending_->Load();
    } catch (...) {
        // The loader stays not done: like a failed send, it holds the queue until retried.
        Report("HttpManager request routine");
    }
}

void HttpManager::SendQueuedNow() {
    if (routineStarted_ && !sending_ && !_loaderQueue.empty()) SendNext();
}

// Background loaders end silently here, as Post announced no start for them.
void HttpManager::HandlePhpFinished(const std::shared_ptr<PhpLoader>& loader) {
    if (!loader || loader->isBackground()) return;
    Dispatch(EventDef::EVENT_END_PHP_REQ, ScriptValue(loader->pid()), true);
}

// Foreground listeners get the end event first, so whatever they began on the start event is
// closed before the time-out is handled.
void HttpManager::HandlePhpTimeout(const std::shared_ptr<PhpLoader>& loader) {
    if (!loader) return;
    if (loader->isBackground()) {
        Dispatch(EventDef::EVENT_BACKGROUND_REQUEST_TIMEOUT, ScriptValue::Of(loader), true);
        return;
    }
    Dispatch(EventDef::EVENT_END_PHP_REQ, ScriptValue(loader->pid()), true);
    Dispatch(EventDef::EVENT_TIMEOUT_PHP_REQ, ScriptValue::Of(loader), true);
}

void HttpManager::HandlePhpError(const std::shared_ptr<PhpLoader>& loader,
                                 std::shared_ptr<const base::HttpRequest> request,
                                 std::shared_ptr<const base::HttpResponse> response, int code) {
    if (!loader) return;
    if (loader->isBackground()) {
        Dispatch(EventDef::EVENT_BACKGROUND_REQUEST_TIMEOUT, ScriptValue::Of(loader), true);
        return;
    }
    Dispatch(EventDef::EVENT_END_PHP_REQ, ScriptValue(loader->pid()), true);
    ScriptValue::List list;
    list.push_back(ScriptValue::Of(loader));
    // A missing request or response becomes an empty value instead of being left out, which keeps
    // the code in fourth place.
    list.push_back(request ? ScriptValue::Of(std::move(request)) : ScriptValue());
    list.push_back(response ? ScriptValue::Of(std::move(response)) : ScriptValue());
    list.push_back(ScriptValue(code));
    Dispatch(EventDef::EVENT_ERROR_PHP_REQ, ScriptValue(std::move(list)), true);
}

// With no event manager the event is dropped without a report.
void HttpManager::Dispatch(std::string_view name, ScriptValue param, bool contain) {
    EventManager* events = Events();
    if (!events) return;
    if (!contain) {
        events->DispatchEvent(name, std::move(param));
        return;
    }
    try {
        events->DispatchEvent(name, std::move(param));
    } catch (...) {
        Report("HttpManager event \"" + std::string(name) + "\"");
    }
}

EventManager* HttpManager::Events() {
    if (eventsOverride_) return eventsOverride_;
    // The lookup is repeated whenever the handle is empty, so a manager registered later is still
    // found.
    if (!events_) events_ = AppFacade::Instance().GetManager<EventManager>(ManagerName::Event);
    return events_.Get();
}

bridge::LuaState* HttpManager::Lua() {
    if (luaOverride_) return luaOverride_;
    if (!scriptsObject_) {
        scripts_ = AppFacade::Instance().scriptHost();
        // scripts_ is a raw pointer and can't tell when its object is gone, so the same object is
        // also held as an engine::Object handle, and scripts_ is used only while that handle is
        // set. A host that is null or not an engine::Object gives nullptr.
        scriptsObject_ = dynamic_cast<engine::Object*>(scripts_);
    }
    return scriptsObject_ ? scripts_->lua() : nullptr;
}

}  // namespace shell
