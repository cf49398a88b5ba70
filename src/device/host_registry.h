#pragma once
// The host classes of the stand-in phone by Java class name, and the one way to call them.
// Every call is recorded in the journal with its signature, arguments, thread, result or
// error. A scripted answer (the profile's "host" key, or SetAnswer) for a class and method
// takes the place of the built-in behaviour, and may name classes and methods the registry
// does not define (then any arguments are taken):
//
//     "host": { "com.game.framework.MobilerLuaHelper": {
//         "getAppVersion": "2.3.1",                          -- the result
//         "isLiuhai": { "return": true },
//         "rate": { "throw": "java.lang.IllegalStateException: no store" },
//         "login": { "messages": [ { "object": "PlatformUtils", "method": "OnGPlusSignIn",
//                                    "text": { "isSuccess": true }, "delay": 0.5 } ] } } }
//
// Errors come back as HostException and reach the caller, as a host call's exception does:
// java.lang.ClassNotFoundException for an unknown class, java.lang.NoSuchMethodError when no
// method of that name fits the arguments and result type, or the scripted "throw" text.
//
// Calls may come from any thread; handlers run on the calling thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "device/host_class.h"
#include "device/host_value.h"

namespace device {

class Device;
class Journal;

class HostRegistry {
  public:
    HostRegistry(Device& device, Journal& journal, base::Json answers);

    // The class of that name, created empty when new. Define classes before calls start.
    HostClass& Define(const std::string& className);
    bool Has(std::string_view className) const;

    HostValue InvokeStatic(std::string_view className, std::string_view method,
                           std::vector<HostValue> args = {}, HostType result = HostType::Void);
    HostValue Invoke(const HostObject& self, std::string_view method,
                     std::vector<HostValue> args = {}, HostType result = HostType::Void);

    // Typed forms: host.CallStatic<std::string>("com.game.framework.MobilerLuaHelper",
    // "getAppVersion"); R is void, bool, int, std::int64_t, double, std::string or HostObject.
    template <class R = void, class... A>
    R CallStatic(std::string_view className, std::string_view method, A&&... args) {
        return Convert<R>(
            InvokeStatic(className, method, {HostValue(std::forward<A>(args))...}, TypeOf<R>()));
    }
    template <class R = void, class... A>
    R Call(const HostObject& self, std::string_view method, A&&... args) {
        return Convert<R>(Invoke(self, method, {HostValue(std::forward<A>(args))...}, TypeOf<R>()));
    }

    // A new host object of that class (the activity, listeners the app hands to the host).
    HostObject NewObject(std::string className);

    // An object of the app that implements a host interface (a listener the app hands to the
    // host, as a Java proxy does): the host side calls its methods with CallProxy, which runs
    // `handler` on the calling thread. The registry keeps the handler weakly, so calls made
    // after the app dropped it do nothing.
    using ProxyHandler =
        std::function<HostValue(const std::string& method, const std::vector<HostValue>& args)>;
    HostObject NewProxy(std::string interfaceName, const std::shared_ptr<ProxyHandler>& handler);
    // Calls a proxy's method, recorded in the journal as kind "callback"; null when the proxy
    // is unknown or gone. An exception of the handler reaches the caller.
    HostValue CallProxy(const HostObject& proxy, const std::string& method,
                        std::vector<HostValue> args = {});

    // Sets (or, with null, removes) the scripted answer for a class and method.
    void SetAnswer(const std::string& className, const std::string& method, base::Json answer);

  private:
    template <class R>
    static constexpr HostType TypeOf() {
        if constexpr (std::is_void_v<R>)
            return HostType::Void;
        else if constexpr (std::is_same_v<R, bool>)
            return HostType::Boolean;
        else if constexpr (std::is_same_v<R, std::int32_t>)
            return HostType::Int;
        else if constexpr (std::is_same_v<R, std::int64_t>)
            return HostType::Long;
        else if constexpr (std::is_same_v<R, double>)
            return HostType::Double;
        else if constexpr (std::is_same_v<R, std::string>)
            return HostType::String;
        else {
            static_assert(std::is_same_v<R, HostObject>, "unsupported host result type");
            return HostType::Object;
        }
    }
    template <class R>
    static R Convert(const HostValue& v) {
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_same_v<R, bool>)
            return v.AsBool();
        else if constexpr (std::is_same_v<R, std::int32_t>)
            return v.AsInt();
        else if constexpr (std::is_same_v<R, std::int64_t>)
            return v.AsLong();
        else if constexpr (std::is_same_v<R, double>)
            return v.AsDouble();
        else if constexpr (std::is_same_v<R, std::string>)
            return v.IsNull() ? std::string() : v.AsString();
        else
            return v.AsObject();
    }

    HostValue Dispatch(bool isStatic, std::string className, const HostObject& self,
                       std::string_view method, std::vector<HostValue> args, HostType result);
    HostValue ApplyAnswer(const base::Json& answer, HostType result, const std::string& where);

    Device& device_;
    Journal& journal_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<HostClass>, std::less<>> classes_;
    base::Json answers_;
    std::int64_t nextObject_ = 1;
    std::map<std::int64_t, std::weak_ptr<ProxyHandler>> proxies_;
};

}  // namespace device
