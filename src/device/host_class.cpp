/*
 * Keeps a class's methods in the order they were added and picks one by name, staticness, result
 * type and arguments. Static and Method both go through Add, which parses the signature once so
 * that Find only has to compare.
 */
#include "device/host_class.h"

#include <stdexcept>

namespace device {

HostClass& HostClass::Static(std::string name, std::string_view signature, Handler handler) {
    return Add(std::move(name), signature, true, std::move(handler));
}

HostClass& HostClass::Method(std::string name, std::string_view signature, Handler handler) {
    return Add(std::move(name), signature, false, std::move(handler));
}

HostClass& HostClass::Add(std::string name, std::string_view signature, bool isStatic,
                          Handler handler) {
    auto sig = HostSignature::Parse(signature);
    if (!sig)
        throw std::invalid_argument("malformed JNI signature \"" + std::string(signature) +
                                    "\" for " + name_ + "." + name);
    // A replacement keeps its place in the list, so the order in which overloads are tried does
    // not change.
    for (auto& m : methods_) {
        if (m.name == name && m.isStatic == isStatic && m.signature.Text() == sig->Text()) {
            m.handler = std::move(handler);
            return *this;
        }
    }
    methods_.push_back({std::move(name), std::move(*sig), isStatic, std::move(handler)});
    return *this;
}

const HostClass::MethodInfo* HostClass::Find(std::string_view method, bool isStatic,
                                             const std::vector<HostValue>& args,
                                             HostType result) const {
    // The first fit wins: with (J)V added before (I)V, an int argument reaches the long overload.
    // The returned pointer stays valid only until a method is added.
    for (const auto& m : methods_) {
        if (m.name == method && m.isStatic == isStatic && m.signature.Returns(result) &&
            m.signature.Accepts(args))
            return &m;
    }
    return nullptr;
}

bool HostClass::HasMethod(std::string_view method) const {
    for (const auto& m : methods_)
        if (m.name == method) return true;
    return false;
}

}  // namespace device
