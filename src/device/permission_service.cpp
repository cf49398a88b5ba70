/*
 * Answers permission checks at once and permission requests later on the host thread, journaling
 * both. Profile settings are copied into a map that the setters and granted requests then change,
 * guarded by mutex_. That lock is released before the journal or a callback is called, so a
 * callback may use this service again.
 */
#include "device/permission_service.h"

#include "device/journal.h"
#include "device/task_thread.h"

namespace device {

PermissionService::PermissionService(const DeviceProfile& profile, Journal& journal,
                                     TaskThread& hostThread)
    : journal_(journal), thread_(hostThread), delay_(profile.permissionDelay) {
    for (const auto& [name, setting] : profile.permissions) settings_[name] = setting;
}

// Call with mutex_ held. Returns a copy, with defaults for a permission the profile does not list,
// so changes must be stored back into the map.
PermissionSetting PermissionService::SettingLocked(std::string_view permission) const {
    auto it = settings_.find(permission);
    return it == settings_.end() ? PermissionSetting{} : it->second;
}

bool PermissionService::IsGranted(std::string_view permission) const {
    bool granted;
    {
        std::lock_guard lock(mutex_);
        granted = SettingLocked(permission).granted;
    }
    JournalEntry e;
    e.kind = "permission";
    e.className = "Permission";
    e.method = "IsGranted";
    e.args = base::Json::array({std::string(permission)});
    e.result = granted;
    journal_.Record(std::move(e));
    return granted;
}

void PermissionService::Request(const std::string& permission, Callback onAnswer) {
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Read at request time: a later SetDelay does not move an answer already posted.
        delay = delay_;
    }
    JournalEntry e;
    e.kind = "permission";
    e.className = "Permission";
    e.method = "Request";
    e.args = base::Json::array({permission});
    journal_.Record(std::move(e));
    // The task holds this, so the service must outlive the tasks it has posted.
    thread_.Post(
        [this, permission, onAnswer = std::move(onAnswer)] {
            bool granted;
            {
                std::lock_guard lock(mutex_);
                PermissionSetting s = SettingLocked(permission);
                // Decided when the answer is due, so a SetAnswer made during the delay still
                // counts. A permission already held stays granted even if the scripted answer is
                // no.
                granted = s.granted || s.answer;
                if (granted) {
                    s.granted = true;
                    settings_[permission] = s;
                }
            }
            JournalEntry answer;
            answer.kind = "permission";
            answer.className = "Permission";
            answer.method = "Answer";
            answer.args = base::Json::array({permission});
            answer.result = granted ? "granted" : "refused";
            // Recorded before the callback, so whatever the callback journals comes after the
            // answer.
            journal_.Record(std::move(answer));
            if (onAnswer) onAnswer(permission, granted);
        },
        delay);
}

// Leaves the scripted answer alone: after a revoke, the next request can grant the permission
// again.
void PermissionService::SetGranted(const std::string& permission, bool granted) {
    std::lock_guard lock(mutex_);
    PermissionSetting s = SettingLocked(permission);
    s.granted = granted;
    settings_[permission] = s;
}

void PermissionService::SetAnswer(const std::string& permission, bool grant) {
    std::lock_guard lock(mutex_);
    PermissionSetting s = SettingLocked(permission);
    s.answer = grant;
    settings_[permission] = s;
}

void PermissionService::SetDelay(double seconds) {
    std::lock_guard lock(mutex_);
    delay_ = seconds < 0 ? 0 : seconds;
}

}  // namespace device
