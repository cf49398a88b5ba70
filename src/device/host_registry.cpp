#include "device/host_registry.h"

#include <optional>

#include "device/device.h"
#include "device/host_exception.h"
#include "device/journal.h"

namespace device {

// Answers that are not a JSON object, such as null, are replaced by an empty object, so later
// lookups by class name can rely on the type.
HostRegistry::HostRegistry(Device& device, Journal& journal, base::Json answers)
    : device_(device),
      journal_(journal),
      answers_(answers.is_object() ? std::move(answers) : base::Json::object()) {}

HostClass& HostRegistry::Define(const std::string& className) {
    std::lock_guard lock(mutex_);
    auto& slot = classes_[className];
    if (!slot) slot = std::make_shared<HostClass>(className);
    return *slot;
}

bool HostRegistry::Has(std::string_view className) const {
    std::lock_guard lock(mutex_);
    return classes_.find(className) != classes_.end();
}

HostValue HostRegistry::InvokeStatic(std::string_view className, std::string_view method,
                                     std::vector<HostValue> args, HostType result) {
    return Dispatch(true, std::string(className), {}, method, std::move(args), result);
}

HostValue HostRegistry::Invoke(const HostObject& self, std::string_view method,
                               std::vector<HostValue> args, HostType result) {
    return Dispatch(false, self.className, self, method, std::move(args), result);
}

HostObject HostRegistry::NewObject(std::string className) {
    std::lock_guard lock(mutex_);
    return HostObject{std::move(className), nextObject_++};
}

HostObject HostRegistry::NewProxy(std::string interfaceName,
                                  const std::shared_ptr<ProxyHandler>& handler) {
    std::lock_guard lock(mutex_);
    HostObject o{std::move(interfaceName), nextObject_++};
    proxies_[o.id] = handler;
    return o;
}

HostValue HostRegistry::CallProxy(const HostObject& proxy, const std::string& method,
                                  std::vector<HostValue> args) {
    std::shared_ptr<ProxyHandler> handler;
    {
        std::lock_guard lock(mutex_);
        auto it = proxies_.find(proxy.id);
        // Locking the weak pointer keeps the handler alive for this call, even if the app drops
        // its listener while it runs.
        if (it != proxies_.end()) handler = it->second.lock();
    }
    JournalEntry e;
    e.kind = "callback";
    e.className = proxy.className;
    e.method = method;
    for (const auto& a : args) e.args.push_back(a.ToJson());
    if (!handler || !*handler) {
        e.error = "the app's listener is gone";
        journal_.Record(std::move(e));
        return {};
    }
    const auto seq = journal_.Begin(std::move(e));
    try {
        HostValue value = (*handler)(method, args);
        journal_.Complete(seq, value.ToJson());
        return value;
    } catch (const std::exception& ex) {
        journal_.Complete(seq, nullptr, ex.what());
        throw;
    }
}

void HostRegistry::SetAnswer(const std::string& className, const std::string& method,
                             base::Json answer) {
    std::lock_guard lock(mutex_);
    if (answer.is_null()) {
        // The contains check matters because indexing answers_ with an unknown class would create
        // an entry for it.
        if (answers_.contains(className)) answers_[className].erase(method);
        return;
    }
    answers_[className][method] = std::move(answer);
}

HostValue HostRegistry::Dispatch(bool isStatic, std::string className, const HostObject& self,
                                 std::string_view method, std::vector<HostValue> args,
                                 HostType result) {
    std::shared_ptr<HostClass> cls;
    // The answer is copied out under the lock, so a SetAnswer on another thread cannot change it
    // in the middle of this call.
    std::optional<base::Json> answer;
    {
        std::lock_guard lock(mutex_);
        auto a = answers_.find(className);
        if (a != answers_.end()) {
            auto m = a->find(std::string(method));
            if (m != a->end()) answer = *m;
        }
        auto c = classes_.find(className);
        if (c != classes_.end()) cls = c->second;
    }
    const HostClass::MethodInfo* info = cls ? cls->Find(method, isStatic, args, result) : nullptr;

    JournalEntry e;
    e.kind = "call";
    e.className = className;
    e.method = std::string(method);
    // With no matching method the signature is built from the arguments, so a failed or purely
    // scripted call is still journaled with one.
    e.signature = info ? info->signature.Text() : HostSignature::Of(args, result);
    for (const auto& a : args) e.args.push_back(a.ToJson());
    const auto seq = journal_.Begin(std::move(e));

    try {
        HostValue value;
        if (answer) {
            value = ApplyAnswer(*answer, result, className + "." + std::string(method));
        } else if (!cls) {
            throw HostException("java.lang.ClassNotFoundException", className);
        } else if (!info) {
            throw HostException("java.lang.NoSuchMethodError",
                                std::string(isStatic ? "static " : "") + className + "." +
                                    std::string(method) + HostSignature::Of(args, result));
        } else {
            HostCall call{device_, className, std::string(method), isStatic, self, args, result};
            value = info->handler ? info->handler(call) : HostValue();
            if (result == HostType::Void) value = HostValue();
        }
        journal_.Complete(seq, value.ToJson());
        return value;
    } catch (const std::exception& ex) {
        journal_.Complete(seq, nullptr, ex.what());
        // Rethrown with its type intact, so the app can still catch a HostException.
        throw;
    }
}

HostValue HostRegistry::ApplyAnswer(const base::Json& answer, HostType result,
                                    const std::string& where) {
    // A plain value is itself the result. An object is read for its keys instead, so a result that
    // is an object has to be put under "return".
    if (!answer.is_object()) return HostValue::FromJson(answer, result);
    // Messages go out first, so one answer can send them and then also throw or return.
    if (auto m = answer.find("messages"); m != answer.end() && m->is_array()) {
        for (const auto& msg : *m) {
            const base::Json text = msg.value("text", base::Json(""));
            device_.SendHostMessage(
                msg.value("object", ""), msg.value("method", ""),
                text.is_string() ? text.get<std::string>() : base::DumpJson(text),
                msg.value("delay", 0.0));
        }
    }
    if (auto t = answer.find("throw"); t != answer.end() && t->is_string()) {
        const std::string text = t->get<std::string>();
        // For "java.lang.IllegalStateException: no store" the class is the part before the first
        // colon and space, and the message is "no store"; text without that separator is taken as
        // the class alone.
        const auto colon = text.find(": ");
        if (colon == std::string::npos) throw HostException(text, "");
        throw HostException(text.substr(0, colon), text.substr(colon + 2));
    }
    if (auto r = answer.find("return"); r != answer.end()) return HostValue::FromJson(*r, result);
    // A void call may go without a result, and a string or object becomes null; numbers and
    // booleans have no null, so the call fails.
    if (result != HostType::Void && result != HostType::String && result != HostType::Object)
        throw HostException("java.lang.IllegalStateException",
                            "the scripted answer of " + where + " gives no result");
    return {};
}

}  // namespace device
