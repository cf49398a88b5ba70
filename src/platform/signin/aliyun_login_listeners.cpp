/*
 * Turns calls that the host makes by method name into typed callbacks on the main thread. Each
 * constructor builds one handler and wraps it in a proxy for its interface. A call then passes
 * from the handler through RunOnMainThread to a dispatch lambda, which picks the listener's
 * method, and that method runs the callback its owner has set. Callbacks are read only at that
 * last step, so they can be assigned after construction.
 */
#include "platform/signin/aliyun_login_listeners.h"

#include "engine/log.h"
#include "platform/android_host.h"

namespace shell {

namespace {

// The host's text argument, or nullopt (logged) when the call carries none.
std::optional<std::string> TextArg(const char* who, const std::vector<device::HostValue>& args) {
    if (!args.empty() && args[0].IsString()) return args[0].AsString();
    engine::Log::Error(std::string(who) + ": the host's call carries no text argument; ignored");
    return std::nullopt;
}

// A proxy handler that takes every call to the main thread before `dispatch` sees it; a call
// that arrives there after the listener is gone is dropped.
template <class L>
std::shared_ptr<device::HostRegistry::ProxyHandler> MainThreadHandler(
    const std::shared_ptr<L*>& self,
    void (*dispatch)(L&, const std::string&, const std::vector<device::HostValue>&)) {
    // The shared pointer holds the listener's own address and is a member of the listener, so
    // lock() fails once the listener is destroyed. A strong copy in the handler would keep the
    // address readable after the object behind it had gone.
    std::weak_ptr<L*> weak = self;
    return std::make_shared<device::HostRegistry::ProxyHandler>(
        [weak, dispatch](const std::string& method, const std::vector<device::HostValue>& args) {
            // Method and arguments are captured by value, because the references belong to the
            // host's call and need not outlive it.
            AndroidHost::RunOnMainThread([weak, dispatch, method, args] {
                if (auto l = weak.lock()) dispatch(**l, method, args);
            });
            // The host gets a default value whatever the dispatch does, so a listener cannot pass
            // a result back this way.
            return device::HostValue();
        });
}

device::HostObject NewProxy(const char* iface,
                            const std::shared_ptr<device::HostRegistry::ProxyHandler>& handler) {
    device::Device* d = AndroidHost::Phone();
    return d ? d->Host().NewProxy(iface, handler) : device::HostObject{iface, 0};
}

}  // namespace

AliyunOneKeyLoginListener::AliyunOneKeyLoginListener() {
    // self_ has a default member initializer, so it is already set when this body passes it on.
    handler_ = MainThreadHandler<AliyunOneKeyLoginListener>(
        self_, [](AliyunOneKeyLoginListener& l, const std::string& method,
                  const std::vector<device::HostValue>& args) {
            if (method == "OnSwitchMethod") {
                l.OnSwitchMethod();
            } else if (method == "OnLoginSuccess") {
                if (auto token = TextArg("AliyunOneKeyLoginListener.OnLoginSuccess", args))
                    l.OnLoginSuccess(*token);
            }
        });
    proxy_ = NewProxy(kInterface, handler_);
}

void AliyunOneKeyLoginListener::OnSwitchMethod() {
    if (OnSwitchMethodCallback) OnSwitchMethodCallback();
}

void AliyunOneKeyLoginListener::OnLoginSuccess(const std::string& token) {
    if (OnLoginSuccessCallback) OnLoginSuccessCallback(token);
}

AliyunSMSLoginListener::AliyunSMSLoginListener() {
    handler_ = MainThreadHandler<AliyunSMSLoginListener>(
        self_, [](AliyunSMSLoginListener& l, const std::string& method,
                  const std::vector<device::HostValue>& args) {
            if (method != "OnGetVerifyCode") return;
            if (auto token = TextArg("AliyunSMSLoginListener.OnGetVerifyCode", args))
                l.OnGetVerifyCode(*token);
        });
    proxy_ = NewProxy(kInterface, handler_);
}

void AliyunSMSLoginListener::OnGetVerifyCode(const std::string& SMSToken) {
    if (OnGetVerifyCodeCallback) OnGetVerifyCodeCallback(SMSToken);
}

}  // namespace shell
