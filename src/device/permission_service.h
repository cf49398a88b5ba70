#pragma once
// Android runtime permissions on the stand-in phone. Whether a permission is held, and what
// the player answers to a request, come from the device profile (a request is granted unless
// the profile says otherwise). As on a real phone the answer arrives later, on another thread
// (the device's "host" thread): the caller must move it to its main thread itself.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "device/device_profile.h"

namespace device {

class Journal;
class TaskThread;

class PermissionService {
  public:
    // Called on the host thread with the permission and whether it was granted.
    using Callback = std::function<void(const std::string& permission, bool granted)>;

    PermissionService(const DeviceProfile& profile, Journal& journal, TaskThread& hostThread);

    // Whether the app holds the permission now (the platform's check before asking).
    bool IsGranted(std::string_view permission) const;
    // Asks the player; `onAnswer` runs on the host thread after the profile's delay. A granted
    // answer makes the permission held from then on.
    void Request(const std::string& permission, Callback onAnswer);

    // Test and tool hooks: change what is held and what the next requests are answered.
    void SetGranted(const std::string& permission, bool granted);
    void SetAnswer(const std::string& permission, bool grant);
    void SetDelay(double seconds);

  private:
    PermissionSetting SettingLocked(std::string_view permission) const;

    Journal& journal_;
    TaskThread& thread_;
    mutable std::mutex mutex_;
    std::map<std::string, PermissionSetting, std::less<>> settings_;
    double delay_;
};

}  // namespace device
