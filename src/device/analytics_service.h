#pragma once
// The crash and analytics service of the stand-in phone: its dependency check, its default
// application instance, the crash reports' user id, and analytics events. The profile's
// "analytics" key scripts the dependency check ("dependencies": a failure's code is the status
// it reports) and event logging ("logEvent": a failure makes LogEvent throw, as the SDK raises).
// The dependency check finishes on the device's "host" thread, as the SDK's task continuation
// runs on a thread of its own.

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "device/service_answer.h"

namespace device {

class Device;

// What LogEvent throws when the profile makes logging fail.
class AnalyticsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AnalyticsService {
  public:
    using Parameters = std::vector<std::pair<std::string, base::Json>>;

    static constexpr const char* kClass = "Analytics";
    // The status of a dependency check that found everything.
    static constexpr int kAvailable = 0;

    explicit AnalyticsService(Device& device);

    // `done` gets the status on the "host" thread; never when the profile says "none".
    void CheckAndFixDependenciesAsync(std::function<void(int status)> done);
    void InitializeDefaultApp();
    void SetCrashlyticsUserId(const std::string& id);
    // Records the event with its parameters in order; throws AnalyticsError when the profile
    // scripts a failure.
    void LogEvent(const std::string& name, const Parameters& parameters);

  private:
    Device& device_;
    AnswerScript dependencies_;
    AnswerScript logEvent_;
};

}  // namespace device
