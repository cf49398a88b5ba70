#pragma once
// The listener objects the shell hands to the host's phone-number sign-in: real objects the
// host calls back (through the stand-in's proxies), forwarding each call to a callback on the
// main thread. The host calls them on a thread of its own, as Java calls a listener; the
// callback runs only once the call has reached the main thread. A missing callback, and an
// argument that is not text, are skipped (the latter with one error line).

#include <functional>
#include <memory>
#include <string>

#include "device/host_registry.h"
#include "device/host_value.h"

namespace shell {

// com.game.Aliyun.OneButtonLogin$ILoginListener
class AliyunOneKeyLoginListener {
  public:
    static constexpr const char* kInterface = "com.game.Aliyun.OneButtonLogin$ILoginListener";

    AliyunOneKeyLoginListener();
    AliyunOneKeyLoginListener(const AliyunOneKeyLoginListener&) = delete;
    AliyunOneKeyLoginListener& operator=(const AliyunOneKeyLoginListener&) = delete;

    // The host object to pass to OneButtonLogin.init; empty without a device.
    const device::HostObject& Proxy() const { return proxy_; }

    void OnSwitchMethod();
    void OnLoginSuccess(const std::string& token);

    std::function<void()> OnSwitchMethodCallback;
    std::function<void(const std::string& token)> OnLoginSuccessCallback;

  private:
    std::shared_ptr<AliyunOneKeyLoginListener*> self_ =
        std::make_shared<AliyunOneKeyLoginListener*>(this);
    std::shared_ptr<device::HostRegistry::ProxyHandler> handler_;
    device::HostObject proxy_;
};

// com.game.Aliyun.SMSLogin$ISMSAuthLoginCallback
class AliyunSMSLoginListener {
  public:
    static constexpr const char* kInterface = "com.game.Aliyun.SMSLogin$ISMSAuthLoginCallback";

    AliyunSMSLoginListener();
    AliyunSMSLoginListener(const AliyunSMSLoginListener&) = delete;
    AliyunSMSLoginListener& operator=(const AliyunSMSLoginListener&) = delete;

    const device::HostObject& Proxy() const { return proxy_; }

    void OnGetVerifyCode(const std::string& SMSToken);

    std::function<void(const std::string& SMSToken)> OnGetVerifyCodeCallback;

  private:
    std::shared_ptr<AliyunSMSLoginListener*> self_ =
        std::make_shared<AliyunSMSLoginListener*>(this);
    std::shared_ptr<device::HostRegistry::ProxyHandler> handler_;
    device::HostObject proxy_;
};

}  // namespace shell
