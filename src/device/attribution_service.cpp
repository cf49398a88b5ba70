/*
 * Journals the attribution calls and keeps a little state: the developer key, whether the last
 * answered start succeeded, and the installation id. Start takes the next scripted outcome and
 * lets Device::Deliver run the answer on the main thread, where the flag is set before the
 * callback hears of it. The mutex guards the key and the flag; the installation id needs no lock
 * because it does not change after construction.
 */
#include "device/attribution_service.h"

#include "device/device.h"

namespace device {

AttributionService::AttributionService(Device& device)
    : device_(device),
      start_(device.Profile().Service("attribution").Script("start")),
      installId_(
          device.Profile().Service("attribution").String("installId", "1700000000000-0123456789")) {
}

void AttributionService::SetDebugLog(bool on) {
    device_.Record("sdk", kClass, "SetDebugLog", base::Json::array({on}));
}

void AttributionService::Init(const std::string& devKey, const std::string& appId) {
    {
        std::lock_guard lock(mutex_);
        devKey_ = devKey;
    }
    device_.Record("sdk", kClass, "Init", base::Json::array({devKey, appId}));
}

// With the outcome None, Deliver drops the action, so the callback is not called and started_
// keeps its value.
void AttributionService::Start(StartCallback done) {
    device_.Record("sdk", kClass, "Start");
    const ServiceAnswer a = start_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, done = std::move(done)] {
            const bool ok = a.Is(Outcome::Success);
            {
                std::lock_guard lock(mutex_);
                // A later start that fails turns the flag off again. The lock ends before the
                // callback runs, so the callback may call IsStarted.
                started_ = ok;
            }
            device_.Record("answer", kClass, "Start", base::Json::array(), a.ToJson());
            // A failure always carries a nonzero code: a scripted 5 stays 5, and 0 becomes 1.
            // Success passes 0 and an empty message.
            if (done) done(ok, ok ? 0 : (a.code ? a.code : 1), ok ? "" : a.message);
        },
        kClass, "Start");
}

void AttributionService::SetCustomerUserId(const std::string& id) {
    device_.Record("sdk", kClass, "SetCustomerUserId", base::Json::array({id}));
}

std::string AttributionService::GetAppsFlyerId() {
    // The id is journalled as the result of the call, with an empty argument list.
    device_.Record("sdk", kClass, "GetAppsFlyerId", base::Json::array(), installId_);
    return installId_;
}

void AttributionService::SendEvent(const std::string& name,
                                   const std::map<std::string, std::string>& values) {
    base::Json v = base::Json::object();
    for (const auto& [k, value] : values) v[k] = value;
    device_.Record("sdk", kClass, "SendEvent", base::Json::array({name, v}));
}

bool AttributionService::IsStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string AttributionService::DevKey() const {
    std::lock_guard lock(mutex_);
    return devKey_;
}

}  // namespace device
