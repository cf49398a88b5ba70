#pragma once
// A stand-in for one Java class of the host: its static and instance methods by name and JNI
// signature, each answered by a handler. Several methods may share a name (overloads); a call
// takes the first one whose signature accepts its arguments and result type.
//
//     registry.Define("com.game.utils.URLHelper")
//         .Static("openURL", "(Ljava/lang/String;)V", [](const HostCall&) { return HostValue(); });

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host_call.h"
#include "device/host_signature.h"

namespace device {

class HostClass {
  public:
    using Handler = std::function<HostValue(const HostCall& call)>;

    struct MethodInfo {
        std::string name;
        HostSignature signature;
        bool isStatic = true;
        Handler handler;
    };

    explicit HostClass(std::string name) : name_(std::move(name)) {}

    // Adds (or, with the same name, staticness and signature, replaces) a method. Throws
    // std::invalid_argument on a malformed signature.
    HostClass& Static(std::string name, std::string_view signature, Handler handler);
    HostClass& Method(std::string name, std::string_view signature, Handler handler);

    const std::string& Name() const { return name_; }
    const MethodInfo* Find(std::string_view method, bool isStatic,
                           const std::vector<HostValue>& args, HostType result) const;
    bool HasMethod(std::string_view method) const;

  private:
    HostClass& Add(std::string name, std::string_view signature, bool isStatic, Handler handler);

    std::string name_;
    std::vector<MethodInfo> methods_;
};

}  // namespace device
