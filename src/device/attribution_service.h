#pragma once
// The attribution service of the stand-in phone (install attribution and in-app event
// tracking): it takes the developer key, starts, keeps the customer user id, hands out its own
// id for this installation and records every event. The profile's "attribution" key scripts
// the answer to the start ("start") and the installation id ("installId"). Start answers on the
// main thread, as the real SDK calls back there.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class AttributionService {
  public:
    using StartCallback =
        std::function<void(bool ok, std::int64_t code, const std::string& message)>;

    static constexpr const char* kClass = "Attribution";

    explicit AttributionService(Device& device);

    void SetDebugLog(bool on);
    void Init(const std::string& devKey, const std::string& appId);
    // Starts the service; `done` (may be empty) hears the outcome on the main thread.
    void Start(StartCallback done = {});
    void SetCustomerUserId(const std::string& id);
    // The service's id for this installation.
    std::string GetAppsFlyerId();
    void SendEvent(const std::string& name, const std::map<std::string, std::string>& values);

    bool IsStarted() const;
    std::string DevKey() const;

  private:
    Device& device_;
    AnswerScript start_;
    std::string installId_;
    mutable std::mutex mutex_;
    std::string devKey_;
    bool started_ = false;
};

}  // namespace device
