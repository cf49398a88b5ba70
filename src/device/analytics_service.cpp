/*
 * Journals each analytics call and takes the scripted outcomes from the profile, sending the
 * dependency check's answer back through Device::Deliver while LogEvent settles its outcome before
 * it returns.
 */
#include "device/analytics_service.h"

#include "device/device.h"

namespace device {

AnalyticsService::AnalyticsService(Device& device)
    : device_(device),
      dependencies_(device.Profile().Service("analytics").Script("dependencies")),
      logEvent_(device.Profile().Service("analytics").Script("logEvent")) {}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(int status)> done) {
    device_.Record("sdk", kClass, "CheckAndFixDependenciesAsync");
    const ServiceAnswer a = dependencies_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, done = std::move(done)] {
            // A failure must not read as kAvailable, so a missing code becomes 1: a scripted code
            // of 7 is reported as 7, a code of 0 as 1.
            const int status =
                a.Is(Outcome::Success) ? kAvailable : static_cast<int>(a.code ? a.code : 1);
            device_.Record("answer", kClass, "CheckAndFixDependenciesAsync", base::Json::array(),
                           status);
            if (done) done(status);
        },
        kClass, "CheckAndFixDependenciesAsync");
}

void AnalyticsService::InitializeDefaultApp() {
    device_.Record("sdk", kClass, "InitializeDefaultApp");
}

void AnalyticsService::SetCrashlyticsUserId(const std::string& id) {
    device_.Record("sdk", kClass, "SetCrashlyticsUserId", base::Json::array({id}));
}

void AnalyticsService::LogEvent(const std::string& name, const Parameters& parameters) {
    base::Json params = base::Json::object();
    for (const auto& [k, v] : parameters) params[k] = v;
    // Each call takes one step of the script, so successive events can have different outcomes.
    const ServiceAnswer a = logEvent_.Next();
    // None counts as logged, because the caller has no callback that could stay silent. Other
    // outcomes are journalled with their message before the throw, so the entry exists even if the
    // caller swallows the exception.
    if (a.Is(Outcome::Success) || a.Is(Outcome::None)) {
        device_.Record("sdk", kClass, "LogEvent", base::Json::array({name, params}));
        return;
    }
    const std::string message = a.message.empty() ? "event logging failed" : a.message;
    device_.Record("sdk", kClass, "LogEvent", base::Json::array({name, params}), nullptr, message);
    throw AnalyticsError(message);
}

}  // namespace device
