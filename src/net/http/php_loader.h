#pragma once
// One gateway request: posts its body to its URL through the HTTP manager's client and turns
// the outcome into the manager's reports and the loader's own state. Waitable: KeepWaiting()
// is true until it is done. A foreground request that timed out or failed stays not done
// until it is loaded again and succeeds; a background one is done after its first outcome.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/handle.h"
#include "base/http_client.h"
#include "net/http/http_reqeust_vo.h"

namespace shell {

class HttpManager;

class PhpLoader : public std::enable_shared_from_this<PhpLoader> {
  public:
    static constexpr int DefaultTimeOutDuration = 20000;
    static constexpr const char* TimeoutError = "Timeout!!!!";
    // Status logged for a failure that came without any answer.
    static constexpr int NoResponseCode = 999;
    // Failure code of a failure that was not a socket error.
    static constexpr int NonSocketFailureCode = -3;

    explicit PhpLoader(std::shared_ptr<HttpReqeustVO> vo, bool isBackground = false,
                       int timeOutDuration = DefaultTimeOutDuration);
    ~PhpLoader();
    PhpLoader(const PhpLoader&) = delete;
    PhpLoader& operator=(const PhpLoader&) = delete;

    // Sends the request (again, if it was sent before; an earlier send still on the wire is
    // aborted first, so only one answer can land). Throws std::logic_error without an HTTP
    // manager. The loader must be owned by a shared_ptr.
    void Load();
    bool KeepWaiting() const { return !_isDone; }
    // The answer text, once done with an answer.
    const std::optional<std::string>& Current() const { return _result; }
    void Reset() {}

    bool isDone() const { return _isDone; }
    bool isBackground() const { return _isBackground; }
    int pid() const { return _pid; }
    int timeOutDuration() const { return _timeOutDuration; }
    // Whether a send is on the wire.
    bool IsLoading() const { return inFlight_ != 0; }
    // The final state of the last send (Initial before the first one ends).
    base::HttpRequestState LastState() const { return lastState_; }

    // The manager whose client sends the request; the registry's when none is set.
    void SetManager(HttpManager* manager);

    std::shared_ptr<HttpReqeustVO> requestVO;
    std::string error;
    std::string luaTraceback;
    std::string command;

    // The pid the next loader gets.
    static int NextPid() { return _id; }

  private:
    HttpManager* Manager();
    void OnComplete(const base::HttpResult& result,
                    const std::shared_ptr<const base::HttpRequest>& request);

    static int _id;

    int _pid;
    bool _isBackground;
    int _timeOutDuration;
    bool _isDone = false;
    std::optional<std::string> _result;
    base::Handle<HttpManager> manager_;
    base::HttpClient::RequestId inFlight_ = 0;
    base::HttpRequestState lastState_ = base::HttpRequestState::Initial;
};

}  // namespace shell
