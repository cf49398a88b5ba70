#pragma once
// The manager through which the scripts and the version check post gateway requests. Each
// request becomes a PhpLoader in a queue; a routine on this component sends them strictly one
// at a time, in the order posted, and the loaders' outcomes become named events:
//   "event_start_php_req" (pid)   when a foreground request is posted
//   "event_end_php_req" (pid)     on every outcome of a foreground request
//   "event_timeout_php_req" (loader)          after it, on a foreground time-out
//   "event_error_php_req" ({loader, request, response or nil, code})   after it, on a failure
//   "event_background_request_timeout" (loader)   on a background time-out or failure
// The HTTP client is polled in Update and LateUpdate, so an answer that has arrived is taken
// in the frame it arrives.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "base/handle.h"
#include "base/http_client.h"
#include "core/manager.h"
#include "core/script_value.h"
#include "engine/routine.h"
#include "net/http/php_loader.h"

namespace bridge {
class LuaState;
}

namespace shell {

class EventManager;
class ScriptHost;

class HttpManager : public Manager {
  public:
    static constexpr int DEFAULT_TIME_OUT_DURATION = 20000;
    // Splits a request text into body and script stack trace in the test mode.
    static constexpr const char* TraceSeparator = "**##**";
    // Deployment setting (config/shell.json): the largest answer accepted, in bytes.
    static constexpr const char* MaxResponseBytesSetting = "maxHttpResponseBytes";

    HttpManager();
    ~HttpManager() override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    std::shared_ptr<PhpLoader> Post(const std::string& url, const std::string& data,
                                    bool isBackground = false,
                                    int timeOutDuration = DEFAULT_TIME_OUT_DURATION);

    void HandlePhpFinished(const std::shared_ptr<PhpLoader>& loader);
    void HandlePhpTimeout(const std::shared_ptr<PhpLoader>& loader);
    void HandlePhpError(const std::shared_ptr<PhpLoader>& loader,
                        std::shared_ptr<const base::HttpRequest> request,
                        std::shared_ptr<const base::HttpResponse> response, int code);

    // The test mode: request and answer logging, the trace split. Mirrors the crash logger's
    // flag (on by default, as that flag is).
    static bool IsTestMode() { return sTestMode; }
    static void SetTestMode(bool testMode) { sTestMode = testMode; }

    // Sends the oldest queued loader now when none is on the wire, instead of on the request
    // routine's next frame: for a caller that wants its answer in the frame it posted (the
    // version check). Before the routine has started (the manager's first frame) nothing is
    // sent; the order and the one-at-a-time rule are the routine's as ever.
    void SendQueuedNow();

    // Created in Awake with the configured answer cap.
    base::HttpClient& Client();
    std::size_t QueuedCount() const { return _loaderQueue.size(); }

    // Where events go and which VM formats logged bodies; the registry's unless handed in.
    void SetEventManager(EventManager* events) { eventsOverride_ = events; }
    void SetLuaState(bridge::LuaState* lua) { luaOverride_ = lua; }
    bridge::LuaState* Lua();

    // Dispatches a named event. Inside an HTTP completion an exception from a handler is
    // reported (Runtime::ReportException) instead of thrown, so one failing handler cannot
    // leave a loader half-completed and the queue stuck; elsewhere it propagates.
    void Dispatch(std::string_view name, ScriptValue param = {}, bool contain = false);

  private:
    engine::Routine RequestRoutine();
    // Takes the oldest queued loader and sends it (it is then the one on the wire).
    void SendNext();
    EventManager* Events();

    static inline bool sTestMode = true;

    std::deque<std::shared_ptr<PhpLoader>> _loaderQueue;
    // The loader the routine waits on, from its Load until it is done.
    std::shared_ptr<PhpLoader> sending_;
    bool routineStarted_ = false;
    std::unique_ptr<base::HttpClient> client_;
    EventManager* eventsOverride_ = nullptr;
    base::Handle<EventManager> events_;
    bridge::LuaState* luaOverride_ = nullptr;
    // The scripting host as found in the registry, with a handle that tells when it is gone.
    base::Handle<engine::Object> scriptsObject_;
    ScriptHost* scripts_ = nullptr;
};

}  // namespace shell
